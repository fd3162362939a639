#pragma once

#include "engine/MidiFifo.h"

namespace tulvex
{

// The block shared by the audio thread, the connection thread, the MIDI/OSC callback threads and
// the message thread. Every field is a single-producer single-consumer queue or an atomic: no
// lock guards anything here. Request flags are raised with store (true) and consumed with
// exchange (false), so several raises before the consumer runs cause one action. Counters only
// grow and wrap.
struct IoBus
{
    static constexpr int numOscChannels = 4;

    std::atomic<float> clockBpm { 0.0f };        // tempo followed from MIDI clock, 0 = none
    std::atomic<float> generationTempo { 0.0f }; // tempo a generated or factory patch was made for
    std::atomic<float> tempoRatio { 1.0f };      // clockBpm / generationTempo, or 1
    std::atomic<int32_t> inputGeneration { 0 };  // +1 at every close and open of the connections

    MidiFifo midiIn;   // MIDI callback thread -> audio thread
    MidiFifo midiOut;  // audio thread (Translator) -> connection thread
    OscOutFifo oscOut; // audio thread (Translator) -> connection thread

    std::array<std::atomic<int32_t>, numOscChannels> oscGateCounts {};
    std::array<std::atomic<float>, numOscChannels> oscValues {};
    std::array<std::atomic<float>, numOscChannels> cvOutValues {};

    std::atomic<int32_t> inputChannel { 0 };  // 0 = every channel, else 1..16
    std::atomic<int32_t> outputChannel { 1 }; // 1..16
    std::atomic<int32_t> ccNumber { 1 };
    std::atomic<bool> followClock { true };
    std::atomic<bool> followTransport { true };
    std::atomic<bool> connectionsOpen { false };

    std::atomic<bool> resetNotesRequest { false };
    std::atomic<bool> silenceOutputRequest { false };
    std::atomic<bool> flushMidiOutRequest { false };

    std::atomic<int32_t> midiInCount { 0 };
    std::atomic<int32_t> midiOutCount { 0 };
    std::atomic<int32_t> oscInCount { 0 };
    std::atomic<int32_t> oscOutCount { 0 };
    std::atomic<int32_t> oscRefusedCount { 0 };
    std::atomic<int32_t> dropCount { 0 };
};

} // namespace tulvex
