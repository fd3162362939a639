#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <atomic>

namespace tulvex
{

// Stereo reverb: pre-delay and four diffusers into an eight-line feedback delay network with
// damping, a reverberation-time decay, a size control and slow line modulation.
class VoidChamber : public Module
{
public:
    static constexpr const char* typeKey = "rev";

    // ID = key + suffix ("revA.decay").
    static const ParameterRows& parameterRows();

    VoidChamber (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Audio thread.
    void process (int numSamples) override;

    // Wet-output light 0..1, written once per block; audio thread writes, editor reads.
    std::atomic<float> light { 0.0f };

private:
    std::atomic<float>* preDelay = nullptr;
    std::atomic<float>* size = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* damp = nullptr;
    std::atomic<float>* diffusion = nullptr;
    std::atomic<float>* modulation = nullptr;
    std::atomic<float>* mix = nullptr;
};

} // namespace tulvex
