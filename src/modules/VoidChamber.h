#pragma once

#include "engine/Module.h"
#include "dsp/CubicDelayLine.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <vector>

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

    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    // Network line lengths at size 1, in seconds, and diffuser lengths in milliseconds.
    static constexpr std::array<float, numLines> lineSeconds { 0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                               0.0533f, 0.0613f, 0.0719f, 0.0833f };
    static constexpr std::array<double, numDiffusers> diffuserMilliseconds { 5.1, 7.9, 12.7, 15.7 };

    // A network line: a power-of-two ring with a cubic read (8 samples until prepared).
    using DelayLine = CubicDelayLine;

    // A diffuser: an allpass around a plain delay of `length` samples, wrapped by comparison.
    struct Allpass
    {
        std::vector<float> buffer = std::vector<float> (1, 0.0f);
        int length = 1;
        int index = 0; // read and write position
    };

    VoidChamber (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Sizes and clears every buffer for the new rate (allocates): pre-delay 0.3 s, lines 0.25 s.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Wet-output light 0..1, written once per block; audio thread writes, editor reads.
    std::atomic<float> light { 0.0f };

private:
    // Buffers are sized in prepare only; audio thread after that.
    DelayLine preDelayLine;
    std::array<DelayLine, numLines> lines;
    std::array<Allpass, numDiffusers> diffusers;

    std::array<float, numLines> dampStates {}; // per-line damping lowpass
    float modPhase = 0.0f;                      // 0..1, 0.9 Hz
    float smoothedSize = 1.0f;                  // glides 5 % of the way per block

    std::atomic<float>* preDelay = nullptr;
    std::atomic<float>* size = nullptr;
    std::atomic<float>* decay = nullptr;
    std::atomic<float>* damp = nullptr;
    std::atomic<float>* diffusion = nullptr;
    std::atomic<float>* modulation = nullptr;
    std::atomic<float>* mix = nullptr;
};

} // namespace tulvex
