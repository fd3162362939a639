#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Frequency shifter: an allpass-pair analytic signal times a quadrature oscillator gives the
// upward and downward single-sideband shifts; a third output is the plain ring modulation.
class Doppler : public Module
{
public:
    static constexpr const char* typeKey = "shf";

    // ID = key + suffix ("shfA.shift").
    static const ParameterRows& parameterRows();

    Doppler (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Upper-sideband light 0..1, written once per block; audio thread writes, editor reads.
    std::atomic<float> light { 0.0f };

    static constexpr int sectionsPerChain = 4;

    // Section coefficients of the two allpass chains; their outputs differ by 90 degrees over
    // the audio band. I is fed one sample late.
    static constexpr std::array<float, sectionsPerChain> coefficientsI { 0.47940087f, 0.8762185f, 0.976603f,
                                                                         0.9974992f };
    static constexpr std::array<float, sectionsPerChain> coefficientsQ { 0.1617585f, 0.73302895f, 0.9453497f,
                                                                         0.99059916f };

private:
    // A first-order allpass in z^-2: y = (x + y[-2]) * a - x[-2].
    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f; // inputs one and two samples ago
        float y1 = 0.0f, y2 = 0.0f; // outputs one and two samples ago

        float process (float x, float a) noexcept
        {
            const float y = (x + y2) * a - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    // All state below is audio-thread only and zeroed by prepare.
    std::array<Section, sectionsPerChain> chainI {};
    std::array<Section, sectionsPerChain> chainQ {};
    float previousInput = 0.0f; // the last scaled input, fed to chain I
    float phase = 0.0f;         // oscillator phase 0..1

    std::atomic<float>* shift = nullptr;
    std::atomic<float>* mix = nullptr;
};

} // namespace tulvex
