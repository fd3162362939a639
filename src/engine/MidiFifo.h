#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// One queued short MIDI message.
struct MidiFifoEntry
{
    uint8_t data[3] {};
    int32_t size = 0;       // 1..3
    int32_t tag = 0;        // input generation when queued
    double timestamp = 0.0; // as the producer gave it (MIDI input: seconds, hi-res clock)
};

// Single-producer single-consumer ring of short MIDI messages. The counters run free and wrap
// at 2^32; full and empty are judged on their unsigned difference, so no wrap is ever special.
// Nothing here allocates, blocks or calls the system: safe on the audio thread and in callbacks.
template <uint32_t Capacity>
class BasicMidiFifo
{
    static_assert ((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    static constexpr uint32_t capacity = Capacity;

    // Producer thread only. Refuses messages longer than 3 bytes (SysEx) and a full queue.
    bool push (const uint8_t* bytes, int numBytes, int32_t tag, double timestamp) noexcept
    {
        if (bytes == nullptr || numBytes < 1 || numBytes > 3)
            return false;

        const auto write = writeCounter.load (std::memory_order_relaxed);
        if (write - readCounter.load (std::memory_order_acquire) >= Capacity)
            return false;

        auto& entry = entries[write & (Capacity - 1)];
        for (int i = 0; i < 3; ++i)
            entry.data[i] = i < numBytes ? bytes[i] : 0;
        entry.size = numBytes;
        entry.tag = tag;
        entry.timestamp = timestamp;
        writeCounter.store (write + 1, std::memory_order_release);
        return true;
    }

    bool push (const juce::MidiMessage& message, int32_t tag) noexcept
    {
        return push (message.getRawData(), message.getRawDataSize(), tag, message.getTimeStamp());
    }

    // Consumer thread only: copies the oldest entry out; false when empty.
    bool pop (MidiFifoEntry& out) noexcept
    {
        const auto read = readCounter.load (std::memory_order_relaxed);
        if (read == writeCounter.load (std::memory_order_acquire))
            return false;

        out = entries[read & (Capacity - 1)];
        readCounter.store (read + 1, std::memory_order_release);
        return true;
    }

    // Consumer thread only: pops entries until one carries the given generation; stale ones are
    // dropped on the way. False when the queue ran empty first.
    bool popCurrent (MidiFifoEntry& out, int32_t generation) noexcept
    {
        while (pop (out))
            if (out.tag == generation)
                return true;
        return false;
    }

    // Consumer thread only: drops everything queued so far without copying.
    void discardAll() noexcept
    {
        readCounter.store (writeCounter.load (std::memory_order_acquire), std::memory_order_release);
    }

    uint32_t getNumReady() const noexcept
    {
        return writeCounter.load (std::memory_order_acquire) - readCounter.load (std::memory_order_acquire);
    }

    // Tests only: starts both counters at an arbitrary value (e.g. just below 2^32) while idle.
    void resetCountersForTesting (uint32_t start) noexcept
    {
        readCounter.store (start);
        writeCounter.store (start);
    }

private:
    std::array<MidiFifoEntry, Capacity> entries {};
    std::atomic<uint32_t> readCounter { 0 };
    std::atomic<uint32_t> writeCounter { 0 };
};

using MidiFifo = BasicMidiFifo<1024>;
using OscOutFifo = BasicMidiFifo<256>;

} // namespace tulvex
