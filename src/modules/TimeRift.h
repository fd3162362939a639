#pragma once

#include "engine/Module.h"
#include "dsp/CubicDelayLine.h"
#include "modules/ParameterRow.h"
#include <atomic>

namespace tulvex
{

// Dual delay: two lines with their own times and time CVs, shared feedback with cross feed or
// ping-pong, damped feedback, quadrature time modulation and tempo-synced times.
class TimeRift : public Module
{
public:
    static constexpr const char* typeKey = "dly";

    // ID = key + suffix ("dlyA.timeA").
    static const ParameterRows& parameterRows();

    TimeRift (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Sizes both lines for 3 s at the new rate (allocates) and clears them; glided times start
    // at the "Time A" and "Time B" knobs.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // BPM for tempo sync: the followed MIDI-clock tempo, else the host's, else 0. The audio
    // callback stores it before each graph pass; read once per block.
    std::atomic<double> tempoBpm { 0.0 };

    // Wet-signal lights of lines A and B, 0..1, written once per block; audio thread writes,
    // editor reads.
    std::atomic<float> lightA { 0.0f };
    std::atomic<float> lightB { 0.0f };

private:
    // Echo memories of lines A and B, sized in prepare only; audio thread after that.
    CubicDelayLine lineA;
    CubicDelayLine lineB;

    // Glided delay times in seconds. Double, because a float stops gliding a few samples short
    // of its target at these tiny per-sample steps (tens of samples at 192 kHz).
    double smoothedTimeA = 0.3;
    double smoothedTimeB = 0.3;
    float glide = 1.0f; // per-sample coefficient of the 80 ms one-pole

    float modPhase = 0.0f; // 0..1, sine to A and cosine to B

    // Feedback filters per line: the damping lowpass and the 55 Hz lowpass subtracted from it.
    float dampStateA = 0.0f;
    float dcStateA = 0.0f;
    float dampStateB = 0.0f;
    float dcStateB = 0.0f;

    std::atomic<float>* timeA = nullptr;
    std::atomic<float>* timeB = nullptr;
    std::atomic<float>* feedback = nullptr;
    std::atomic<float>* crossFeed = nullptr;
    std::atomic<float>* damp = nullptr;
    std::atomic<float>* modRate = nullptr;
    std::atomic<float>* modDepth = nullptr;
    std::atomic<float>* mix = nullptr;
    std::atomic<float>* sync = nullptr;
    std::atomic<float>* pingPong = nullptr;
    std::atomic<float>* tempo = nullptr;
    std::atomic<float>* divisionA = nullptr;
    std::atomic<float>* divisionB = nullptr;
};

} // namespace tulvex
