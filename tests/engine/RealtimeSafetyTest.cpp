#include "engine/TulvexProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

using tulvex::test::AllocationCounter;

constexpr double rate = 48000.0;
constexpr int maxBlock = 512;

// One host block's worth of input, built before anything is counted.
struct BlockScript
{
    int numSamples = maxBlock;
    std::vector<std::pair<int, juce::MidiMessage>> hostEvents; // sample offset, message
    std::vector<juce::MidiMessage> external;                   // queued as from a device
};

// Notes, held and released, legato and repeated; MIDI clock at 120 BPM; a controller sweep;
// program changes; transport; all notes off; external notes and clock through the device queue.
// Block sizes vary, some below the prepared maximum and some above it.
std::vector<BlockScript> makeScript (int numBlocks)
{
    const int sizes[] { 512, 512, 64, 1, 511, 2048, 300, 512 };
    std::vector<BlockScript> script;
    int64_t position = 0;

    for (int b = 0; b < numBlocks; ++b)
    {
        BlockScript block;
        block.numSamples = sizes[b % 8];
        const auto n = block.numSamples;

        // Clock: one tick every 1000 samples, at its offset in this block.
        for (auto tick = (position + 999) / 1000 * 1000; tick < position + n; tick += 1000)
            block.hostEvents.emplace_back ((int) (tick - position), juce::MidiMessage::midiClock());

        const auto note = 48 + (b * 7) % 36;
        if (b % 3 == 0)
            block.hostEvents.emplace_back (0, juce::MidiMessage::noteOn (1, note, (juce::uint8) (20 + b % 100)));
        if (b % 3 == 2)
            block.hostEvents.emplace_back (n - 1, juce::MidiMessage::noteOff (1, 48 + ((b - 2) * 7) % 36));
        if (b % 5 == 0)
            block.hostEvents.emplace_back (n / 2, juce::MidiMessage::controllerEvent (1, 1, (b * 13) % 128));
        if (b % 11 == 0)
            block.hostEvents.emplace_back (n / 3, juce::MidiMessage::programChange (1, (b / 11) % 10));
        if (b % 17 == 0)
            block.hostEvents.emplace_back (0, juce::MidiMessage::midiStart());
        if (b % 29 == 0)
            block.hostEvents.emplace_back (0, juce::MidiMessage::allNotesOff (1));
        if (b % 4 == 1)
        {
            block.external.push_back (juce::MidiMessage::noteOn (2, note + 3, (juce::uint8) 90));
            block.external.push_back (juce::MidiMessage::midiClock());
            block.external.push_back (juce::MidiMessage::noteOff (2, note + 3));
        }
        if (b % 19 == 0)
            block.external.push_back (juce::MidiMessage::programChange (2, 3));

        script.push_back (std::move (block));
        position += n;
    }

    return script;
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrFrees)
{
    TulvexProcessor processor;
    processor.prepareToPlay (rate, maxBlock);
    processor.ioBus.generationTempo.store (110.0f);
    processor.ioBus.inputGeneration.store (3);

    const auto script = makeScript (400);

    // Room beyond the largest block: AudioBuffer::setSize reallocates when asked for exactly
    // the size it was built with (its size arithmetic rounds differently from its constructor's).
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    // Warm-up: the first block after a prepare resets notes and may touch things once.
    processor.processBlock (buffer, midi);

    // A preview for the second half; its buffer is handed over before counting starts.
    auto preview = std::make_unique<juce::AudioBuffer<float>> (1, 96000);
    for (int i = 0; i < preview->getNumSamples(); ++i)
        preview->setSample (0, i, 0.1f * std::sin (0.05f * (float) i));

    const auto run = [&] (size_t from, size_t to, int64_t& allocations, int64_t& frees, int& audible) {
        AllocationCounter counter;

        for (auto b = from; b < to; ++b)
        {
            const auto& block = script[b];

            // An entry of a closed device generation goes in with the current ones.
            for (const auto& m : block.external)
                processor.ioBus.midiIn.push (m.getRawData(), m.getRawDataSize(), 3, 0.0);
            if (! block.external.empty())
                processor.ioBus.midiIn.push (block.external[0].getRawData(), block.external[0].getRawDataSize(), 2,
                                             0.0);

            midi.clear();
            for (const auto& [offset, message] : block.hostEvents)
                midi.addEvent (message, offset);

            buffer.setSize (2, block.numSamples, false, false, true);
            processor.processBlock (buffer, midi);
            audible += buffer.getMagnitude (0, block.numSamples) > 0.0f ? 1 : 0;
        }

        allocations = counter.allocations();
        frees = counter.deallocations();
    };

    int64_t allocations = 0, frees = 0;
    int audible = 0;
    run (0, script.size() / 2, allocations, frees, audible);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);

    processor.startPreview (std::move (preview));
    run (script.size() / 2, script.size(), allocations, frees, audible);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);

    // The run did what it claims: notes sounded, the clock was followed, the queue was drained.
    EXPECT_GT (audible, 100);
    EXPECT_GT (processor.ioBus.clockBpm.load(), 0.0f);
    EXPECT_EQ (processor.ioBus.midiIn.getNumReady(), 0u);
    EXPECT_GT (processor.ioBus.midiInCount.load(), 400);
}

// The counter itself: it must see what it is meant to catch, on its own thread only.
TEST (RealtimeSafety, CounterSeesNewMallocAndMidiBufferGrowth)
{
    {
        AllocationCounter counter;
        auto* p = new int (3);
        auto* aligned = new (std::align_val_t (64)) float[16];
        auto* q = new (std::nothrow) char[100];
        delete p;
        ::operator delete[] (aligned, std::align_val_t (64));
        delete[] q;
        const auto allocations = counter.allocations();
        const auto frees = counter.deallocations();
        EXPECT_EQ (allocations, 3);
        EXPECT_EQ (frees, 3);
    }

    if (AllocationCounter::countsMalloc())
    {
        juce::MidiBuffer midi;
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i);
        const auto allocations = counter.allocations();
        EXPECT_GT (allocations, 0);
    }

    // Other threads are not counted: one allocating while this thread counts adds nothing.
    std::atomic<bool> go { false }, done { false };
    std::thread other ([&] {
        while (! go.load())
            std::this_thread::yield();
        static volatile int sink = 0;
        for (int i = 0; i < 50; ++i)
        {
            std::vector<int> v ((size_t) (1000 + i), i);
            sink = sink + v[(size_t) i];
        }
        done.store (true);
    });

    int64_t counted = -1;
    {
        AllocationCounter counter;
        go.store (true);
        while (! done.load())
            std::this_thread::yield();
        counted = counter.allocations() + counter.deallocations();
    }
    other.join();
    EXPECT_EQ (counted, 0);
}

} // namespace
