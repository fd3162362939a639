#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include "dsp/TrapezoidalSvf.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Triple morphing filter: three state-variable filters, each morphing from lowpass through
// bandpass to highpass, with an exponential frequency CV and a soft-clipped output level.
class Prism : public Module
{
public:
    static constexpr const char* typeKey = "flt";
    static constexpr int numChannels = 3;

    // Rows of one channel; the ID is key + channel number (1..3) + suffix ("fltA1.freq").
    static const ParameterRows& channelRows();

    Prism (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Peak light of each channel, 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> lights {};

private:
    // Integrator states (ic1, ic2) of each channel; reset only by prepare.
    std::array<TrapezoidalSvf, numChannels> filters {};

    std::array<std::atomic<float>*, numChannels> freq {};
    std::array<std::atomic<float>*, numChannels> q {};
    std::array<std::atomic<float>*, numChannels> lev {};
    std::array<std::atomic<float>*, numChannels> morph {};
};

} // namespace tulvex
