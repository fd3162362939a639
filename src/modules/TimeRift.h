#pragma once

#include "engine/Module.h"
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
