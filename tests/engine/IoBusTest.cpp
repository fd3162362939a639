/*
 * Tests the bounded MIDI rings (BasicMidiFifo at capacities 1024 and 256) and the initial state of
 * IoBus. Each ring test pushes messages built from a running number, then pops and checks them
 * against that number, so order, loss and duplication all show. Other tests cover refusal when
 * full, rejected sizes, counters wrapping past 32 bits, dropping stale tags in popCurrent,
 * discardAll, and a two-thread run. The IoBus tests check its default values and that request
 * flags merge repeated raises.
 */
#include "engine/IoBus.h"

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

namespace tulvex
{
namespace
{

// A message whose three bytes and tag are derived from a running number, so any lost, repeated
// or reordered entry shows.
struct Numbered
{
    uint8_t bytes[3];
    int size;
    int32_t tag;
    double timestamp;

    // Example for i = 130: bytes 0x82, 0x01, 0x00, size 1 + 130 % 3 = 2, timestamp 32.5. The first
    // byte always has its top bit set and the other two never do. The tag is i times 2654435761,
    // kept to 32 bits.
    explicit Numbered (uint32_t i) :
        bytes { (uint8_t) (0x80 | (i & 0x7f)), (uint8_t) ((i >> 7) & 0x7f), (uint8_t) ((i >> 14) & 0x7f) },
        size (1 + (int) (i % 3)), tag ((int32_t) (i * 2654435761u)), timestamp ((double) i * 0.25)
    {
    }
};

// Templated on capacity so one helper serves both MidiFifo and OscOutFifo.
template <uint32_t Capacity>
bool pushNumbered (BasicMidiFifo<Capacity>& fifo, uint32_t i)
{
    const Numbered m (i);
    return fifo.push (m.bytes, m.size, m.tag, m.timestamp);
}

// Checks one popped entry against message i, including the zeroed bytes past its size.
::testing::AssertionResult isNumbered (const MidiFifoEntry& entry, uint32_t i)
{
    const Numbered m (i);
    if (entry.size != m.size || entry.tag != m.tag || entry.timestamp != m.timestamp)
        return ::testing::AssertionFailure() << "entry " << i << ": size " << entry.size << " tag " << entry.tag;
    // Bytes at or past the entry's size must read 0, so a popped slot can't hold bytes from an
    // earlier, longer message.
    for (int b = 0; b < 3; ++b)
        if (entry.data[b] != (b < m.size ? m.bytes[b] : 0))
            return ::testing::AssertionFailure() << "entry " << i << ": byte " << b;
    return ::testing::AssertionSuccess();
}

// Once full, the ring refuses pushes until a pop frees a slot, and then exactly one more push
// fits.
TEST (MidiFifo, FullQueueRefusesUntilOnePop)
{
    auto fifo = std::make_unique<MidiFifo>();
    ASSERT_EQ (MidiFifo::capacity, 1024u);

    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE (pushNumbered (*fifo, i)) << i;

    // The refused push leaves the count at 1024.
    EXPECT_FALSE (pushNumbered (*fifo, 1024));
    EXPECT_EQ (fifo->getNumReady(), 1024u);

    MidiFifoEntry entry;
    ASSERT_TRUE (fifo->pop (entry));
    EXPECT_TRUE (isNumbered (entry, 0));

    EXPECT_TRUE (pushNumbered (*fifo, 1024));
    EXPECT_FALSE (pushNumbered (*fifo, 1025));

    // Entry 1024, pushed late into the freed slot, still comes out last and in order.
    for (uint32_t i = 1; i <= 1024; ++i)
    {
        ASSERT_TRUE (fifo->pop (entry)) << i;
        ASSERT_TRUE (isNumbered (entry, i));
    }
    EXPECT_FALSE (fifo->pop (entry));
}

// Each bad push must return false and leave the one queued entry and the count unchanged.
TEST (MidiFifo, LongAndEmptyMessagesAreRefusedWithoutTouchingTheQueue)
{
    auto fifo = std::make_unique<MidiFifo>();
    ASSERT_TRUE (pushNumbered (*fifo, 7));

    const uint8_t bytes[] { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
    struct Case
    {
        const char* name;
        const uint8_t* data;
        int size;
    };

    // Sizes above three, zero, negative, and a null pointer with a positive size are all refused.
    for (const auto& c : { Case { "4 bytes", bytes, 4 }, Case { "5 bytes", bytes, 5 }, Case { "0 bytes", bytes, 0 },
                           Case { "negative size", bytes, -1 }, Case { "no data", nullptr, 2 } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (fifo->push (c.data, c.size, 3, 1.0));
        EXPECT_EQ (fifo->getNumReady(), 1u);
    }

    // createSysExMessage wraps the three payload bytes in start and end markers, so the raw
    // message is five bytes and the JUCE overload must refuse it.
    const auto sysEx = juce::MidiMessage::createSysExMessage (bytes + 1, 3);
    EXPECT_FALSE (fifo->push (sysEx, 3));
    EXPECT_EQ (fifo->getNumReady(), 1u);

    // The slot after the queued entry was not written by the refused pushes: a 1-byte message
    // placed there reads back with zeros after its first byte.
    const uint8_t clock[] { 0xf8 };
    ASSERT_TRUE (fifo->push (clock, 1, 5, 2.0));

    MidiFifoEntry entry;
    ASSERT_TRUE (fifo->pop (entry));
    EXPECT_TRUE (isNumbered (entry, 7));
    ASSERT_TRUE (fifo->pop (entry));
    EXPECT_EQ (entry.size, 1);
    EXPECT_EQ (entry.data[0], 0xf8);
    EXPECT_EQ (entry.data[1], 0);
    EXPECT_EQ (entry.data[2], 0);
    EXPECT_EQ (entry.tag, 5);
    EXPECT_FALSE (fifo->pop (entry));
}

// The juce::MidiMessage overload of push copies the raw bytes, the byte count and the message's
// own timestamp. Note on gives 3 bytes, program change 2, clock 1.
TEST (MidiFifo, JuceMessagesKeepBytesAndTimestamp)
{
    auto fifo = std::make_unique<MidiFifo>();

    struct Case
    {
        juce::MidiMessage message;
        int size;
    };

    std::vector<Case> cases {
        { juce::MidiMessage::noteOn (3, 60, (uint8_t) 100).withTimeStamp (12.5), 3 },
        { juce::MidiMessage::programChange (16, 9).withTimeStamp (0.001), 2 },
        { juce::MidiMessage::midiClock().withTimeStamp (1.0e6), 1 },
    };

    for (const auto& c : cases)
        ASSERT_TRUE (fifo->push (c.message, 42));

    for (const auto& c : cases)
    {
        MidiFifoEntry entry;
        ASSERT_TRUE (fifo->pop (entry));
        ASSERT_EQ (entry.size, c.size);
        EXPECT_EQ (entry.tag, 42);
        // Exact equality: the timestamp must pass through unchanged.
        EXPECT_EQ (entry.timestamp, c.message.getTimeStamp());
        for (int b = 0; b < c.size; ++b)
            EXPECT_EQ (entry.data[b], c.message.getRawData()[b]) << b;
    }
}

TEST (MidiFifo, CountersWrapPast32Bits)
{
    // Starts chosen around the 32-bit limit. 0xffffffff wraps after the first push. 0xffffffff -
    // 1023 wraps exactly when the first fill ends. The other two wrap partway through a fill.
    for (uint32_t start : { 0xffffffffu, 0xffffffffu - 1023u, 0xffffffffu - 511u, 0xfffffc00u + 7u })
    {
        SCOPED_TRACE (start);
        auto fifo = std::make_unique<MidiFifo>();
        // After the counters are reset to start, the ring must read as empty.
        fifo->resetCountersForTesting (start);
        EXPECT_EQ (fifo->getNumReady(), 0u);

        MidiFifoEntry entry;
        EXPECT_FALSE (fifo->pop (entry));

        // Fill, drain and fill again: the second round runs across the wrap for every start.
        uint32_t next = 0, expected = 0;
        // Each round fills to capacity, checks that the next push is refused, then drains. With
        // three rounds, every start crosses the wrap at least once.
        for (int round = 0; round < 3; ++round)
        {
            for (uint32_t i = 0; i < 1024; ++i)
                ASSERT_TRUE (pushNumbered (*fifo, next++));
            ASSERT_FALSE (pushNumbered (*fifo, next));
            ASSERT_EQ (fifo->getNumReady(), 1024u);

            for (uint32_t i = 0; i < 1024; ++i)
            {
                ASSERT_TRUE (fifo->pop (entry));
                ASSERT_TRUE (isNumbered (entry, expected++));
            }
            ASSERT_FALSE (fifo->pop (entry));
            ASSERT_EQ (fifo->getNumReady(), 0u);
        }
    }
}

// popCurrent returns the first entry whose tag equals the given generation. Entries with other
// tags ahead of it are removed.
TEST (MidiFifo, StaleGenerationsAreDroppedByPopCurrent)
{
    auto fifo = std::make_unique<MidiFifo>();
    const uint8_t note[] { 0x90, 60, 100 };

    // Tags 1, 1, 2, 3, 2: generation 2 is current.
    int32_t sequence = 0;
    for (auto tag : { 1, 1, 2, 3, 2 })
        ASSERT_TRUE (fifo->push (note, 3, tag, (double) sequence++));

    MidiFifoEntry entry;
    // The two tag-1 entries are removed before the tag-2 entry with timestamp 2.0, which leaves
    // tags 3 and 2 queued.
    ASSERT_TRUE (fifo->popCurrent (entry, 2));
    EXPECT_EQ (entry.tag, 2);
    EXPECT_EQ (entry.timestamp, 2.0);
    EXPECT_EQ (fifo->getNumReady(), 2u);

    // The tag-3 entry is removed and the last tag-2 entry, timestamp 4.0, is returned.
    ASSERT_TRUE (fifo->popCurrent (entry, 2));
    EXPECT_EQ (entry.timestamp, 4.0);
    EXPECT_FALSE (fifo->popCurrent (entry, 2));

    // Everything stale: false, and the stale entries are gone.
    for (auto tag : { 7, 8, 7 })
        ASSERT_TRUE (fifo->push (note, 3, tag, 0.0));
    // With no matching entry, popCurrent returns false and still empties the ring.
    EXPECT_FALSE (fifo->popCurrent (entry, 9));
    EXPECT_EQ (fifo->getNumReady(), 0u);
}

TEST (MidiFifo, DiscardAllEmptiesAndKeepsWorking)
{
    auto fifo = std::make_unique<MidiFifo>();
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_TRUE (pushNumbered (*fifo, i));

    // Clears a full ring. The following push and pop show it accepts entries again.
    fifo->discardAll();
    EXPECT_EQ (fifo->getNumReady(), 0u);

    MidiFifoEntry entry;
    EXPECT_FALSE (fifo->pop (entry));
    ASSERT_TRUE (pushNumbered (*fifo, 5000));
    ASSERT_TRUE (fifo->pop (entry));
    EXPECT_TRUE (isNumbered (entry, 5000));
}

// OscOutFifo behaves like MidiFifo with room for 256 entries and is also read with popCurrent.
TEST (MidiFifo, OscOutRingHolds256ControllerMessages)
{
    auto fifo = std::make_unique<OscOutFifo>();
    ASSERT_EQ (OscOutFifo::capacity, 256u);

    for (int i = 0; i < 256; ++i)
    {
        const uint8_t controller[] { 0xb0, (uint8_t) (i % 4), (uint8_t) (i % 2 == 0 ? 127 : 0) };
        ASSERT_TRUE (fifo->push (controller, 3, 11, 0.0)) << i;
    }
    const uint8_t extra[] { 0xb0, 0, 127 };
    EXPECT_FALSE (fifo->push (extra, 3, 11, 0.0));

    MidiFifoEntry entry;
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_TRUE (fifo->popCurrent (entry, 11));
        EXPECT_EQ (entry.data[0], 0xb0);
        EXPECT_EQ (entry.data[1], i % 4);
        EXPECT_EQ (entry.data[2], i % 2 == 0 ? 127 : 0);
        // After the first pop frees a slot, the extra message fits. It is read last, after the 256
        // originals.
        if (i == 0)
        {
            EXPECT_TRUE (fifo->push (extra, 3, 11, 0.0));
        }
    }
    ASSERT_TRUE (fifo->pop (entry));
    EXPECT_EQ (entry.data[2], 127);
    EXPECT_FALSE (fifo->pop (entry));
}

// One producer and one consumer thread on the same ring, starting just below the counter wrap:
// every message arrives once, in order and intact, across many full/empty turns.
template <uint32_t Capacity>
void runProducerConsumer (uint32_t count, uint32_t start)
{
    auto fifo = std::make_unique<BasicMidiFifo<Capacity>>();
    // 300000 messages starting 150000 below the wrap cross it midway through the run, with the
    // ring filling and emptying many times.
    fifo->resetCountersForTesting (start);

    std::atomic<uint32_t> refusals { 0 };
    // The producer retries each message until the ring accepts it, yielding while the ring is
    // full, so no index is ever skipped.
    std::thread producer ([&] {
        for (uint32_t i = 0; i < count; ++i)
            while (! pushNumbered (*fifo, i))
            {
                refusals.fetch_add (1, std::memory_order_relaxed);
                std::this_thread::yield();
            }
    });

    uint32_t received = 0, mismatches = 0;
    MidiFifoEntry entry;
    // The consumer expects the messages in index order, so the nth pop must match message n.
    while (received < count)
    {
        if (! fifo->pop (entry))
        {
            std::this_thread::yield();
            continue;
        }
        if (! isNumbered (entry, received))
            ++mismatches;
        ++received;
    }

    // The producer is joined before the final checks so the ring is quiet when they run.
    producer.join();
    EXPECT_EQ (received, count);
    EXPECT_EQ (mismatches, 0u);
    EXPECT_EQ (fifo->getNumReady(), 0u);
    EXPECT_FALSE (fifo->pop (entry));
}

TEST (MidiFifo, ProducerAndConsumerThreadsAgreeOnEveryMessage)
{
    // Runs both capacities, each starting just below the counter wrap.
    runProducerConsumer<1024> (300000, 0xffffffffu - 150000u);
    runProducerConsumer<256> (100000, 0xffffffffu - 1000u);
}

//==============================================================================
TEST (IoBus, StartsWithTheDocumentedValues)
{
    auto bus = std::make_unique<IoBus>();

    // Defaults: no clock or generation tempo yet, tempo ratio 1, output channel 1, CC number 1,
    // following clock and transport on, connections closed.
    EXPECT_EQ (bus->clockBpm.load(), 0.0f);
    EXPECT_EQ (bus->generationTempo.load(), 0.0f);
    EXPECT_EQ (bus->tempoRatio.load(), 1.0f);
    EXPECT_EQ (bus->inputGeneration.load(), 0);
    EXPECT_EQ (bus->inputChannel.load(), 0);
    EXPECT_EQ (bus->outputChannel.load(), 1);
    EXPECT_EQ (bus->ccNumber.load(), 1);
    EXPECT_TRUE (bus->followClock.load());
    EXPECT_TRUE (bus->followTransport.load());
    EXPECT_FALSE (bus->connectionsOpen.load());

    for (const auto* flag : { &bus->resetNotesRequest, &bus->silenceOutputRequest, &bus->flushMidiOutRequest })
        EXPECT_FALSE (flag->load());
    for (const auto* counter : { &bus->midiInCount, &bus->midiOutCount, &bus->oscInCount, &bus->oscOutCount,
                                 &bus->oscRefusedCount, &bus->dropCount })
        EXPECT_EQ (counter->load(), 0);
    // The per-channel gate counts, OSC values and CV outputs all start at zero for each of
    // numOscChannels channels.
    for (int c = 0; c < IoBus::numOscChannels; ++c)
    {
        EXPECT_EQ (bus->oscGateCounts[(size_t) c].load(), 0);
        EXPECT_EQ (bus->oscValues[(size_t) c].load(), 0.0f);
        EXPECT_EQ (bus->cvOutValues[(size_t) c].load(), 0.0f);
    }
    for (const auto* fifo : { &bus->midiIn, &bus->midiOut })
        EXPECT_EQ (fifo->getNumReady(), 0u);
    EXPECT_EQ (bus->oscOut.getNumReady(), 0u);
    EXPECT_EQ (decltype (bus->oscOut)::capacity, 256u);
    EXPECT_EQ (decltype (bus->midiIn)::capacity, 1024u);
}

// Request flags are raised with store(true) and taken with exchange(false). Raises that happen
// before the consumer runs merge into one action.
TEST (IoBus, TwoRaisesBeforeTheConsumerCauseOneAction)
{
    auto bus = std::make_unique<IoBus>();

    for (auto* flag : { &bus->resetNotesRequest, &bus->silenceOutputRequest, &bus->flushMidiOutRequest })
    {
        int actions = 0;
        const auto consume = [&] {
            // exchange reads the flag and clears it in one step, so the second consume sees false
            // and does nothing.
            if (flag->exchange (false))
                ++actions;
        };

        flag->store (true);
        flag->store (true);
        consume();
        consume();
        EXPECT_EQ (actions, 1);

        flag->store (true);
        consume();
        EXPECT_EQ (actions, 2);
    }
}

} // namespace
} // namespace tulvex
