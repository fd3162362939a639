#pragma once

#include "engine/Module.h"
#include "dsp/TouchVoice.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Touch keyboard of 15 pads played with the mouse: pitch one semitone per pad (with transpose
// and glide), a gate that reopens on every new touch, and a pressure voltage. No inputs: the
// panel stores the touch state into the atomics below. The glided pitch and pressure (`pitch`,
// `pressOut`, 0 after prepare) are the private TouchVoice base.
class ContactPlate : public Module, private TouchVoice
{
public:
    static constexpr const char* typeKey = "kbd";
    static constexpr int numPads = 15;

    enum InputId : int
    {
        numInputIds
    };
    enum OutputId : int
    {
        pitchOut,
        pulseOut,
        pressureOut,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts {};
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "pitch", PortKind::cv },
        { "pulse", PortKind::gate },
        { "press", PortKind::cv },
    } };

    // Rows in ParamId order; ID = key + suffix ("kbd.glide").
    enum ParamId : int
    {
        transpose,
        glide,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    ContactPlate (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    std::atomic<float> gateLed { 0.0f }; // 1 while touched, else 0; written once per block

    // Written by the panel on the message thread, read once per block on the audio thread.
    std::atomic<int32_t> touchKey { 0 };       // touched pad 0..14, 0 at the left
    std::atomic<bool> touching { false };      // a pad is held
    std::atomic<bool> retrigger { false };     // a new touch since the last block; consumed by process
    std::atomic<float> touchPressure { 0.0f }; // 0.1..1 while touched, 0 after release

private:
    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
