#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// The rack's random source: white, pink and red noise, two smooth randoms with rate control,
// a random quantised to 2^N levels and two skewed held randoms, all from one seeded generator.
class UncertaintyDrive : public Module
{
public:
    static constexpr const char* typeKey = "sou";
    static constexpr int numFlucts = 2;

    static const ParameterRows& parameterRows();

    UncertaintyDrive (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // "fluct1" and "fluct2" / 10 (0..1) at the end of each block.
    std::array<std::atomic<float>, numFlucts> fluctLeds {};

    // Any thread raises it; the next block consumes it and clears the held values.
    std::atomic<bool> resetRequest { false };

private:
    // Raw parameter values, read once per block on the audio thread.
    std::atomic<float>* rate1 = nullptr;
    std::atomic<float>* rate2 = nullptr;
    std::atomic<float>* n = nullptr;
    std::atomic<float>* skew = nullptr;
};

} // namespace tulvex
