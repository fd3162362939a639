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
class Translator : public Module
{
public:
    static constexpr const char* typeKey = "midi";
    static constexpr int maxClockTicks = 256; // per block; later ticks are dropped

    explicit Translator (IoBus* bus);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // Audio thread: releases every held note (takes noteLock).
    void resetNotes();

    // 1 while the note gate is on, else 0; audio thread writes once per block, the editor's
    // display timer reads.
    std::atomic<float> gateLed { 0.0f };

    IoBus* ioBus = nullptr; // not owned; outlives the module

    // Everything below is audio-thread state. The audio callback's note reset also touches it,
    // on the same thread, between blocks.
    bool running = false; // transport state from MIDI start/continue/stop
    int32_t clockTickCount = 0;
    std::array<int32_t, maxClockTicks> clockTickOffsets {}; // sample offsets in this block
    std::array<int32_t, IoBus::numOscChannels> oscGateSeen {}; // IoBus::oscGateCounts at the last block

    // Guarded by noteLock: MIDI handling writes these, process reads them once per block.
    juce::SpinLock noteLock;
    std::vector<int> heldNotes; // oldest first; capacity 128 so note-ons never allocate
    int32_t currentNote = 60;
    bool gate = false;
    bool retrigger = false; // reopen the gate for one block
    float velocityVolts = 0.0f;
};

} // namespace tulvex
