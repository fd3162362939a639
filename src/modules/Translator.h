#pragma once

#include "engine/IoBus.h"
#include "engine/Module.h"
#include <array>
#include <vector>

namespace tulvex
{

// The rack's door to MIDI and OSC: incoming notes, one controller, clock, transport and four OSC
// channels become voltages; voltages on its inputs become MIDI and OSC. No parameters: its
// settings live in the IoBus.
//
// A block on the audio thread runs, in this order: applyNoteResetRequest, handleMidiMessage for
// every incoming event, the graph (process), then generateMidiOutput with the same sample count.
class Translator : public Module
{
public:
    static constexpr const char* typeKey = "midi";
    static constexpr int maxClockTicks = 256; // per block; later ticks are dropped

    enum InputId : int
    {
        pitchIn,
        gateIn,
        velocityIn,
        ccIn,
        oscIn1,
        oscIn2,
        oscIn3,
        oscIn4,
        clockIn,
        runIn,
        numInputIds
    };
    enum OutputId : int
    {
        pitchOut,
        pulseOut,
        velOut,
        ccOut,
        clockOut,
        runOut,
        oscOut1,
        oscOut2,
        oscOut3,
        oscOut4,
        numOutputIds
    };
    static_assert (IoBus::numOscChannels == 4, "one osc jack per OSC channel");

    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "pitch", PortKind::cv },
        { "gate", PortKind::gate },
        { "velocity", PortKind::cv },
        { "cc", PortKind::cv },
        { "osc 1", PortKind::cv },
        { "osc 2", PortKind::cv },
        { "osc 3", PortKind::cv },
        { "osc 4", PortKind::cv },
        { "clock", PortKind::gate },
        { "run", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "pitch", PortKind::cv },
        { "pulse", PortKind::gate },
        { "vel", PortKind::cv },
        { "cc", PortKind::cv },
        { "clock", PortKind::gate },
        { "run", PortKind::gate },
        { "osc 1", PortKind::cv },
        { "osc 2", PortKind::cv },
        { "osc 3", PortKind::cv },
        { "osc 4", PortKind::cv },
    } };

    explicit Translator (IoBus* bus);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // Audio thread, before the engine runs: one incoming MIDI message as raw bytes, at
    // sampleOffset (0..block length - 1) in the coming block. Messages longer than 3 bytes
    // (SysEx) and channel messages missing their data bytes are ignored. Only clock ticks use
    // the offset; note, controller and transport changes hold for the whole block.
    void handleMidiMessage (const uint8_t* data, int numBytes, int sampleOffset) noexcept;

    // The same for a juce::MidiMessage (reads its raw bytes; never allocates).
    void handleMidiMessage (const juce::MidiMessage& message, int sampleOffset) noexcept;

    // Audio thread, after the engine has run the block, with the same numSamples: turns the
    // voltages on the inputs into MIDI. Adds each message to hostMidi at its sample position
    // (raw bytes, no juce::MidiMessage) and, while the connections are open, queues it on
    // IoBus::midiOut; OSC gate changes go to IoBus::oscOut only. Consumes
    // IoBus::resetNotesRequest.
    void generateMidiOutput (juce::MidiBuffer& hostMidi, int numSamples);

    // Audio thread, at the start of a block: while IoBus::resetNotesRequest is set (read, not
    // cleared; generateMidiOutput clears it), releases the held notes, stops the transport,
    // forgets this block's clock ticks and takes the current OSC gate counts as seen, so no
    // stale gate fires. Returns whether it reset.
    bool applyNoteResetRequest() noexcept;

    // Audio thread: releases every held note.
    void resetNotes() noexcept;

    // 1 while the note gate is on, else 0; audio thread writes once per block, the editor's
    // display timer reads.
    std::atomic<float> gateLed { 0.0f };

    IoBus* ioBus = nullptr; // not owned; outlives the module

    // Everything below is audio-thread state.
    float ccVolts = 0.0f; // last value of the selected controller, value * 10 / 127 V
    bool running = false; // transport state from MIDI start/continue/stop

    // MIDI output: previous high states of the gate, clock and run inputs, the note sounding on
    // MIDI out (-1 for none) and its channel, the last controller sent, and samples until the
    // controller input is next examined.
    bool prevGateIn = false;
    bool prevClockIn = false;
    bool prevRunIn = false;
    int32_t outNote = -1;
    int32_t outChannel = 1;
    int32_t lastCcValue = 0;
    int32_t lastCcNumber = 1;
    int32_t ccCountdown = 0;

    int32_t clockTickCount = 0;
    std::array<int32_t, maxClockTicks> clockTickOffsets {};    // sample offsets in this block, in arrival order
    std::array<bool, IoBus::numOscChannels> oscGatePrev {};    // previous high state of the osc inputs
    std::array<int32_t, IoBus::numOscChannels> oscGateSeen {}; // IoBus::oscGateCounts at the last block
    // Which inputs had a cable in this block's pass: copied by process, under the graph's audio
    // lock, because MIDI output runs after the pass, outside that lock, while an edit may be
    // rewriting the ports' own flags.
    std::array<bool, numInputIds> inputPatchedInPass {};

    // The note state: MIDI handling writes it and process reads it once per block, both on the
    // audio thread, so it needs no lock.
    std::vector<int> heldNotes; // oldest first; capacity 128 so note-ons never allocate
    int32_t currentNote = 60;
    bool gate = false;
    bool retrigger = false; // reopen the gate for one block
    float velocityVolts = 0.0f;

private:
    // Adds one message to the host buffer and, while connections are open, to IoBus::midiOut;
    // a refused push asks the device side to silence, flush and reset.
    void emit (juce::MidiBuffer& hostMidi, const uint8_t* bytes, int numBytes, int sample, bool queueForDevices,
               int32_t tag);

    // True when the first n input samples can raise no note, clock, run or OSC gate event.
    bool quietInputs (int n) const noexcept;
};

} // namespace tulvex
