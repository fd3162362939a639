#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// The rack's random source: white, pink and red noise, two smooth randoms with rate control,
// a random quantised to 2^N levels and two skewed held randoms, all from one seeded generator.
class UncertaintyDrive : public Module
{
public:
    static constexpr const char* typeKey = "sou";
    static constexpr int numFlucts = 2;

    // The generator's seed after every prepare, so every instance replays the same draws.
    static constexpr uint64_t seed = UINT64_C (0x9E3779B97F4A7C15);

    static const ParameterRows& parameterRows();

    UncertaintyDrive (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // "fluct1" and "fluct2" / 10 (0..1) at the end of each block.
    std::array<std::atomic<float>, numFlucts> fluctLeds {};

    // Any thread raises it; the next block consumes it and clears the held values.
    std::atomic<bool> resetRequest { false };

    // Audio thread only, from here on.
    uint64_t rngState = 1; // the xorshift* state; every random draw of the module comes from it

    // Noise filter states, in units of the +-1 white source.
    float pink1 = 0.0f, pink2 = 0.0f, pink3 = 0.0f, red = 0.0f;

    // A smooth random: a straight line from `from` to `to` (0..1) over one period of its rate.
    struct Fluct
    {
        float phase = 0.0f; // 0..1 through the current period
        float from = 0.5f;
        float to = 0.5f;
    };
    std::array<Fluct, numFlucts> flucts {};

    // Trigger inputs' previous states (rising-edge detection) and the held values in volts,
    // which survive prepare and change only on an edge or a reset request.
    bool qrvWasHigh = false, srv1WasHigh = false, srv2WasHigh = false;
    float qrvValue = 0.0f, srv1Value = 0.0f, srv2Value = 0.0f;

private:
    // Raw parameter values, read once per block on the audio thread.
    std::atomic<float>* rate1 = nullptr;
    std::atomic<float>* rate2 = nullptr;
    std::atomic<float>* n = nullptr;
    std::atomic<float>* skew = nullptr;
};

} // namespace tulvex
