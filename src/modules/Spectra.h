#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include "dsp/TrapezoidalSvf.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Sixteen-band filter bank: a fixed-band equaliser that crossfades into a vocoder following
// the modulator input, with a tilt and odd, even and combined outputs.
class Spectra : public Module
{
public:
    static constexpr const char* typeKey = "spc";
    static constexpr int numBands = 16;

    // Centre frequencies of bands 1 to 16, Hz.
    static constexpr std::array<float, numBands> bandCentres {
        35.0f, 50.0f, 75.0f, 110.0f, 160.0f, 235.0f, 350.0f, 500.0f,
        750.0f, 1100.0f, 1600.0f, 2350.0f, 3500.0f, 5000.0f, 7500.0f, 11000.0f,
    };

    // ".b1" .. ".b16" first, then ".q", ".response", ".tilt", ".level"; ID = key + suffix.
    static const ParameterRows& parameterRows();

    Spectra (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Band lights 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numBands> bandLights {};

private:
    // One band's two filters and its envelope follower; reset only by prepare.
    struct Band
    {
        TrapezoidalSvf carrier;   // states c1, c2
        TrapezoidalSvf modulator; // states m1, m2
        float envelope = 0.0f;    // modulator band level, about 0..1
        float centre = 0.0f;      // Hz
    };

    std::array<Band, numBands> bands {};

    // Envelope follower coefficients per sample (8 ms attack, 120 ms release).
    float attack = 0.01f;
    float release = 0.001f;

    std::array<std::atomic<float>*, numBands> bandLevel {};
    std::atomic<float>* q = nullptr;
    std::atomic<float>* response = nullptr;
    std::atomic<float>* tilt = nullptr;
    std::atomic<float>* level = nullptr;
};

} // namespace tulvex
