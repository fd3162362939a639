#pragma once

#include "engine/Module.h"
#include "dsp/SlotStepper.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// Steps through up to eight program slots (forward, ping-pong or random) on its own slow clock
// or on "advIn" triggers, with a trigger at every change. The Morpher follows the first
// instance and morphs the patch to the selected slot's program; the sound is not touched here.
// The stepping state is the private SlotStepper base; its restart() resets it as prepare does.
class FlightComputer : public Module, private SlotStepper
{
public:
    static constexpr const char* typeKey = "prg";
    static constexpr int numSlots = 8;

    enum InputId : int
    {
        advIn,
        numInputIds
    };
    enum OutputId : int
    {
        chg,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { { { "advIn", PortKind::gate } } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { { { "chg", PortKind::gate } } };

    // Rows in ParamId order; ID = key + suffix ("prgA.rate"). ".morph" is read by the Morpher,
    // not by the audio thread.
    enum ParamId : int
    {
        rate,
        run,
        order,
        slots,
        morph,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    FlightComputer (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // +1 at every slot change (audio thread); the Morpher reacts when it differs from the last
    // count it saw, so changes faster than its tick collapse into one morph.
    std::atomic<int32_t> slotChangeCount { 0 };

    std::atomic<int32_t> slotDisplay { 0 }; // current slot 0..7, published at every change
    std::atomic<float> changeLed { 0.0f };  // 1 while "chg" is high at the end of a block

    // The slot the Morpher loaded last (message thread); the panel highlights it, this module
    // never reads it.
    std::atomic<int32_t> loadedSlot { 0 };

    // Audio thread: jumps to a slot from outside (MIDI program change) exactly as an advance
    // does: the slot is published, the change counted and the "chg" trigger restarted.
    void selectSlot (int newSlot) noexcept;

    // Set by a rack clear: the next block restarts the slot sequence as prepare does.
    std::atomic<bool> resetRequest { false };

    // The ".slots" knob rounded and clamped to 2..8.
    int slotCount() const noexcept;

private:
    std::array<std::atomic<float>*, numParamIds> params {};

    // Audio thread: the whole "chg" buffer holds 0 V, so a quiet block need not write it.
    bool chgIsLow = false;
};

} // namespace tulvex
