#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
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

private:
    std::atomic<float>* shift = nullptr;
    std::atomic<float>* mix = nullptr;
};

} // namespace tulvex
