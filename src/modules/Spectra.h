#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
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

    // ".b1" .. ".b16" first, then ".q", ".response", ".tilt", ".level"; ID = key + suffix.
    static const ParameterRows& parameterRows();

    Spectra (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Band lights 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numBands> bandLights {};

private:
    std::array<std::atomic<float>*, numBands> bandLevel {};
    std::atomic<float>* q = nullptr;
    std::atomic<float>* response = nullptr;
    std::atomic<float>* tilt = nullptr;
    std::atomic<float>* level = nullptr;
};

} // namespace tulvex
