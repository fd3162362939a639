#include "modules/MemoryCore.h"
#include "support/AllocationCounter.h"
#include "support/Deadline.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <future>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace tulvex
{
namespace
{

using test::Signal;

// ".bars" and ".quant" choice indices.
constexpr int oneBar = 0;
constexpr int twoBars = 1;
constexpr int fourBars = 2;
constexpr int sixteenBars = 4;
constexpr int quantOff = 0;
constexpr int quarter = 1;
constexpr int eighth = 2;
constexpr int sixteenth = 3;
constexpr int thirtySecond = 4;

struct Outputs
{
    std::vector<float> pitch, gate, bar;
};

struct Inputs
{
    Signal pitch, gate, clock;
};

struct Rig : test::ModuleRig<MemoryCore>
{
    explicit Rig (double rate = 48000.0, int block = 512) : ModuleRig ("loopA", rate, block) {}

    // Renders `count` samples in blocks; inputs are read at absolute indices from the rig's start.
    Outputs render (int count, const Inputs& in = {})
    {
        const auto out = record (
            count,
            { { MemoryCore::pitchIn, in.pitch }, { MemoryCore::gateIn, in.gate }, { MemoryCore::clkIn, in.clock } },
            now);
        now += count;
        return { out[MemoryCore::pitch], out[MemoryCore::gate], out[MemoryCore::bar] };
    }

    std::vector<LoopEvent> events()
    {
        const juce::SpinLock::ScopedLockType lock (module.eventLock);
        return module.events;
    }

    int now = 0;
};

std::vector<int> risingEdges (const std::vector<float>& gate)
{
    std::vector<int> edges;
    for (size_t i = 0; i < gate.size(); ++i)
        if (gate[i] > 5.0f && (i == 0 || gate[i - 1] < 5.0f))
            edges.push_back ((int) i);
    return edges;
}

int highLengthFrom (const std::vector<float>& gate, int start)
{
    int length = 0;
    while (start + length < (int) gate.size() && gate[(size_t) (start + length)] > 5.0f)
        ++length;
    return length;
}

// A gate signal high on the given half-open ranges of absolute samples.
Signal gateOn (std::vector<std::pair<int, int>> ranges)
{
    return [ranges] (int t) {
        for (const auto& [from, to] : ranges)
            if (t >= from && t < to)
                return 10.0f;
        return 0.0f;
    };
}

void expectEvents (const std::vector<LoopEvent>& actual, const std::vector<LoopEvent>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ (actual[k].position, expected[k].position) << "event " << k;
        EXPECT_FLOAT_EQ (actual[k].value, expected[k].value) << "event " << k;
        EXPECT_EQ (actual[k].gate, expected[k].gate) << "event " << k;
    }
}

TEST (MemoryCore, LoopLengthFollowsTheTempoAndBarTriggersMarkEachStart)
{
    struct Case
    {
        const char* name;
        float knobBpm;
        double hostBpm;
        int bars;
        double sampleRate;
        bool record; // the position runs while recording too
        int expectedLength;
    };

    const std::vector<Case> cases {
        { "120 BPM, 4 bars", 120.0f, 0.0, fourBars, 48000.0, false, 384000 },
        { "host tempo wins", 120.0f, 240.0, oneBar, 48000.0, false, 48000 },
        { "host 1 BPM counts as none", 90.0f, 1.0, oneBar, 44100.0, false, 117600 },
        { "host tempo clamped to 300", 120.0f, 1000.0, twoBars, 96000.0, false, 153600 },
        { "slowest knob", 20.0f, 0.0, oneBar, 48000.0, true, 576000 },
        { "16 bars", 120.0f, 300.0, sixteenBars, 48000.0, false, 614400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (c.sampleRate, 500);
        rig.set (".tempo", c.knobBpm);
        rig.set (".bars", (float) c.bars);
        rig.set (c.record ? ".rec" : ".play", 1.0f);
        rig.module.hostBpm.store (c.hostBpm);

        const int L = c.expectedLength;
        const auto out = rig.render (2 * L + 100);

        EXPECT_EQ (risingEdges (out.bar), (std::vector<int> { 0, L, 2 * L }));
        EXPECT_EQ (highLengthFrom (out.bar, L), (int) (c.sampleRate * 0.005));
        EXPECT_NEAR (rig.module.positionDisplay.load(), 100.0 / L, 1e-6);

        // Nothing recorded: the gate stays low and the pitch at 0 V.
        EXPECT_TRUE (risingEdges (out.gate).empty());
        EXPECT_EQ (*std::max_element (out.pitch.begin(), out.pitch.end()), 0.0f);
    }
}

TEST (MemoryCore, AShorterLoopWrapsAPositionPastItsEnd)
{
    Rig rig (48000.0, 500);
    rig.set (".bars", (float) oneBar);
    rig.set (".play", 1.0f); // 96000 samples at 120 BPM
    const auto before = rig.render (60000);

    // At 240 BPM the loop is 48000 samples long: position 60000 restarts at once.
    rig.set (".tempo", 240.0f);
    const auto after = rig.render (50000);
    EXPECT_EQ (risingEdges (before.bar), std::vector<int> { 0 });
    EXPECT_EQ (risingEdges (after.bar), (std::vector<int> { 0, 48000 }));
    EXPECT_NEAR (rig.module.positionDisplay.load(), 2000.0 / 48000.0, 1e-6);
}

TEST (MemoryCore, AStoppedPositionPastAShortenedLoopStandsStill)
{
    Rig rig (48000.0, 500);
    rig.set (".bars", (float) oneBar);
    rig.set (".play", 1.0f); // 96000 samples at 120 BPM
    rig.render (60000);

    // Stopped at 60000, the loop shrinks to 48000 samples: the position stands, so the "bar"
    // trigger does not fire (let alone stay high) and the display stays at its end.
    rig.set (".play", 0.0f);
    rig.set (".tempo", 240.0f);
    const auto stopped = rig.render (20000);
    EXPECT_TRUE (risingEdges (stopped.bar).empty());
    EXPECT_EQ (*std::max_element (stopped.bar.begin(), stopped.bar.end()), 0.0f);
    EXPECT_EQ (rig.module.positionDisplay.load(), 1.0f);

    // Running again, the position wraps to the start at once.
    rig.set (".play", 1.0f);
    const auto running = rig.render (50000);
    EXPECT_EQ (risingEdges (running.bar), (std::vector<int> { 0, 48000 }));
    EXPECT_EQ (highLengthFrom (running.bar, 0), 240);
    EXPECT_NEAR (rig.module.positionDisplay.load(), 2000.0 / 48000.0, 1e-6);
}

TEST (MemoryCore, TheAudioThreadNeverWaitsForTheEventLock)
{
    Rig rig (48000.0, 256);
    rig.set (".rec", 1.0f);
    rig.render (256); // the take starts

    for (int i = 0; i < 256; ++i)
    {
        rig.module.inputs[MemoryCore::pitchIn].buffer[(size_t) i] = 0.3f;
        rig.module.inputs[MemoryCore::gateIn].buffer[(size_t) i] = i >= 100 ? 10.0f : 0.0f;
    }

    // The message thread holds the lock (as while it copies the list); a block on another
    // thread still finishes, with the live gate passing through.
    std::future<void> block;
    {
        const juce::SpinLock::ScopedLockType lock (rig.module.eventLock);
        block = std::async (std::launch::async, [&rig] { rig.module.process (256); });
        const auto status = block.wait_for (tulvex::test::patience);
        EXPECT_EQ (status, std::future_status::ready) << "process waited for the message thread's lock";
    }
    block.wait();

    const auto& gate = rig.module.outputs[MemoryCore::gate].buffer;
    EXPECT_EQ (gate[99], 0.0f);
    EXPECT_EQ (gate[100], 10.0f);
    EXPECT_EQ (rig.module.recordedCount.load(), 1);

    // The change recorded meanwhile reaches the saved list with the next block. A load made
    // while no block runs is what the next block plays.
    EXPECT_TRUE (rig.events().empty());
    rig.fill (MemoryCore::gateIn, 10.0f);
    rig.module.process (256);
    expectEvents (rig.events(), { { 356, 0.3f, true } });

    rig.set (".rec", 0.0f);
    rig.module.setEventsFromText ("100:1.5:1,");
    rig.module.prepare (48000.0, 256);
    rig.set (".play", 1.0f);
    const auto out = rig.render (256);
    EXPECT_EQ (risingEdges (out.gate), std::vector<int> { 100 });
    EXPECT_EQ (out.pitch[100], 1.5f);
}

TEST (MemoryCore, ClockInputRestartsTheLoop)
{
    Rig rig;
    rig.module.setEventsFromText ("48000:0.5000:1,48100:0.5000:0,144000:0.9000:1,");
    rig.set (".play", 1.0f); // 4 bars at 120 BPM: an 8 s loop

    // A clock pulse every 2 s replays only the first 2 s of the loop.
    const auto out = rig.render (8 * 48000, { {}, {}, [] (int t) { return t % 96000 < 100 ? 10.0f : 0.0f; } });

    EXPECT_EQ (risingEdges (out.bar), (std::vector<int> { 0, 96000, 192000, 288000 }));
    EXPECT_EQ (risingEdges (out.gate), (std::vector<int> { 48000, 144000, 240000, 336000 }));
    EXPECT_EQ (*std::max_element (out.pitch.begin(), out.pitch.end()), 0.5f);
}

TEST (MemoryCore, RecordedPositionsSnapToTheNearestGridPoint)
{
    struct Case
    {
        int quant;
        std::vector<int32_t> positions; // of the changes at 5999 (on), 6000 (off) and 383999 (on)
    };

    // 120 BPM at 48 kHz: a beat is 24000 samples, the 4-bar loop 384000.
    const std::vector<Case> cases {
        { quantOff, { 5999, 6000, 383999 } }, { quarter, { 0, 0, 0 } },
        { eighth, { 0, 12000, 0 } },          { sixteenth, { 6000, 6000, 0 } },
        { thirtySecond, { 6000, 6000, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quant);
        Rig rig;
        rig.set (".quant", (float) c.quant);
        rig.set (".rec", 1.0f);

        const Signal pitch = [] (int t) { return (float) (t % 7) * 0.25f; };
        rig.render (384000, { pitch, gateOn ({ { 5999, 6000 }, { 383999, 384000 } }), {} });

        expectEvents (rig.events(), { { c.positions[0], pitch (5999), true },
                                      { c.positions[1], pitch (6000), false },
                                      { c.positions[2], pitch (383999), true } });
        EXPECT_EQ (rig.module.recordedCount.load(), 2);
        EXPECT_TRUE (rig.module.recordingDisplay.load());
    }
}

TEST (MemoryCore, ATakeIsHeardLiveAndReplayedInTheLoop)
{
    Rig rig (48000.0, 100);
    rig.set (".tempo", 240.0f);
    rig.set (".bars", (float) oneBar); // 48000 samples
    rig.set (".rec", 1.0f);

    const Signal pitch = [] (int t) { return t < 5000 ? 0.5f : -0.3f; };
    const auto take = rig.render (48000, { pitch, gateOn ({ { 1000, 3000 }, { 10000, 10001 } }), {} });

    // While recording, the held input gate and its pitch pass through.
    EXPECT_EQ (risingEdges (take.gate), (std::vector<int> { 1000, 10000 }));
    EXPECT_EQ (highLengthFrom (take.gate, 1000), 2000);
    EXPECT_EQ (highLengthFrom (take.gate, 10000), 1);
    EXPECT_EQ (take.pitch[2000], 0.5f);
    EXPECT_EQ (take.pitch[20000], 0.0f);

    rig.set (".rec", 0.0f);
    rig.set (".play", 1.0f);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        const auto out = rig.render (48000);

        EXPECT_EQ (risingEdges (out.bar), std::vector<int> { 0 });
        EXPECT_EQ (risingEdges (out.gate), (std::vector<int> { 1000, 10000 }));
        EXPECT_EQ (highLengthFrom (out.gate, 1000), 2000);

        // A gate-on followed by its gate-off one sample later still gives a 5 ms gate.
        EXPECT_EQ (highLengthFrom (out.gate, 10000), 240);

        EXPECT_EQ (out.pitch[1000], 0.5f);
        EXPECT_EQ (out.pitch[9999], 0.5f);
        EXPECT_EQ (out.pitch[10000], -0.3f);
        EXPECT_EQ (out.pitch[47999], -0.3f); // the last replayed pitch holds
    }
}

TEST (MemoryCore, ANewTakeErasesTheLoopUnlessOverdubbing)
{
    for (const bool overdub : { false, true })
    {
        SCOPED_TRACE (overdub);
        Rig rig;
        rig.module.setEventsFromText ("100:1.0000:1,200:0.0000:0,");
        rig.set (".overdub", overdub ? 1.0f : 0.0f);
        rig.set (".rec", 1.0f);
        rig.render (1000, { [] (int) { return 0.7f; }, gateOn ({ { 500, 600 } }), {} });

        std::vector<LoopEvent> expected;
        if (overdub)
            expected = { { 100, 1.0f, true }, { 200, 0.0f, false } };
        expected.push_back ({ 500, 0.7f, true });
        expected.push_back ({ 600, 0.7f, false });

        expectEvents (rig.events(), expected);
        EXPECT_EQ (rig.module.recordedCount.load(), overdub ? 2 : 1);
    }
}

TEST (MemoryCore, IndexedReplayMatchesAScanOfTheList)
{
    // 1 bar at 300 BPM and 48 kHz: 38400 samples. Unsorted events with shared positions, some
    // beyond the loop end (never reached), some added by an overdub while playing.
    constexpr int L = 38400;
    std::mt19937 random (7);
    std::uniform_int_distribution<int> anywhere (0, L + 2000);
    std::uniform_int_distribution<int> fewPlaces (0, 40);

    juce::String text;
    for (int k = 0; k < 3000; ++k)
    {
        const int at = k % 3 == 0 ? fewPlaces (random) * 900 : anywhere (random);
        text << at << ":" << juce::String ((float) (k % 201 - 100) * 0.01f, 4) << ":" << (int) (random() % 2) << ",";
    }

    Rig rig (48000.0, 256);
    rig.set (".tempo", 300.0f);
    rig.set (".bars", (float) oneBar);
    rig.module.setEventsFromText (text);
    rig.set (".play", 1.0f);
    rig.set (".overdub", 1.0f);
    rig.set (".rec", 1.0f);

    // Overdub about 115 gate changes while the loop plays: they are filed into the replay order.
    rig.render (L, { [] (int t) { return (float) (t % 100) * 0.01f; },
                     [] (int t) { return (t / 333) % 2 == 1 ? 5.0f : 0.0f; },
                     {} });
    rig.set (".rec", 0.0f);

    const auto events = rig.events();
    ASSERT_GT (events.size(), 3100u);

    // Three passes with clock restarts from a fresh start (prepare keeps the events), against
    // the plain scan of every event at every sample.
    rig.module.prepare (48000.0, 256);
    const Signal clock = [] (int t) { return t % 50000 < 3 && t > L ? 10.0f : 0.0f; };
    const int start = rig.now;
    const auto out = rig.render (3 * L, { {}, {}, clock });

    int position = 0;
    float pitch = 0.0f;
    bool gate = false;
    int hold = 0;
    bool clockWasHigh = false;
    int differences = 0;

    for (int i = 0; i < 3 * L; ++i)
    {
        const bool clockHigh = clock (start + i) > 2.5f;
        if (clockHigh && ! clockWasHigh)
            position = 0;
        clockWasHigh = clockHigh;

        for (const auto& e : events)
        {
            if (e.position != position)
                continue;
            if (e.gate)
            {
                pitch = e.value;
                gate = true;
                hold = 240;
            }
            else
            {
                gate = false;
            }
        }

        const float expectedGate = gate || hold > 0 ? 10.0f : 0.0f;
        if (out.pitch[(size_t) i] != pitch || out.gate[(size_t) i] != expectedGate)
            ++differences;
        if (hold > 0)
            --hold;
        position = position + 1 >= L ? 0 : position + 1;
    }

    EXPECT_EQ (differences, 0);
}

TEST (MemoryCore, EventsTextRoundTrip)
{
    struct Case
    {
        const char* text;
        std::vector<LoopEvent> expected;
        const char* written;
    };

    const std::vector<Case> cases {
        { "0:1.5:1,480:0:0,17:-0.25:1,",
          { { 0, 1.5f, true }, { 480, 0.0f, false }, { 17, -0.25f, true } },
          "0:1.5000:1,480:0.0000:0,17:-0.2500:1," },
        { "5:0.25:1,,7:1:0,bad", { { 5, 0.25f, true }, { 7, 1.0f, false } }, "5:0.2500:1,7:1.0000:0," },
        // Negative or too large positions, non-finite values and wrong field counts are dropped;
        // numbers that do not parse read as 0.
        { "-5:1:1,3:1e39:1,4:2:1:0,4:2,8:x:1,9:0.5:7,2147483648:1:1,2147483647:-1:0,",
          { { 8, 0.0f, true }, { 9, 0.5f, true }, { 2147483647, -1.0f, false } },
          "8:0.0000:1,9:0.5000:1,2147483647:-1.0000:0," },
        { "", {}, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Rig rig;
        rig.module.setEventsFromText ("1:1:1,2:2:1,");
        const auto* storage = rig.module.events.data();

        rig.module.setEventsFromText (c.text);
        expectEvents (rig.events(), c.expected);
        EXPECT_EQ (rig.module.eventsToText(), juce::String (c.written));

        const auto gateOns = std::count_if (c.expected.begin(), c.expected.end(), [] (auto& e) { return e.gate; });
        EXPECT_EQ (rig.module.recordedCount.load(), gateOns);
        EXPECT_EQ (rig.module.events.data(), storage); // refilled in place
        EXPECT_GE (rig.module.events.capacity(), (size_t) MemoryCore::maxEvents);
    }

    // A recorded take survives its text: the copy replays the same outputs.
    Rig original (48000.0, 64);
    original.set (".tempo", 240.0f);
    original.set (".bars", (float) oneBar);
    original.set (".rec", 1.0f);
    original.render (48000, { [] (int t) { return (float) (t / 1000) * 0.125f - 2.0f; },
                              gateOn ({ { 700, 900 }, { 5000, 5003 }, { 20000, 30000 }, { 47990, 48000 } }),
                              {} });
    original.set (".rec", 0.0f);

    Rig copy (48000.0, 64);
    copy.set (".tempo", 240.0f);
    copy.set (".bars", (float) oneBar);
    copy.module.setEventsFromText (original.module.eventsToText());
    EXPECT_EQ (copy.module.eventsToText(), original.module.eventsToText());
    EXPECT_EQ (copy.module.recordedCount.load(), 4);

    // The original is at the loop start again; both play one loop.
    original.set (".play", 1.0f);
    copy.set (".play", 1.0f);
    const auto a = original.render (48000);
    const auto b = copy.render (48000);
    EXPECT_EQ (a.pitch, b.pitch);
    EXPECT_EQ (a.gate, b.gate);
    EXPECT_EQ (risingEdges (b.gate), (std::vector<int> { 700, 5000, 20000, 47990 }));

    copy.module.clearLoop();
    EXPECT_TRUE (copy.events().empty());
    EXPECT_EQ (copy.module.recordedCount.load(), 0);
    EXPECT_EQ (copy.module.eventsToText(), juce::String());
}

TEST (MemoryCore, KeepsAtMost4096EventsWithoutAllocating)
{
    // A loaded text of 5000 events keeps the first 4096.
    Rig loaded;
    juce::String text;
    for (int k = 0; k < 5000; ++k)
        text << k << ":0.1000:" << (k % 2) << ",";
    loaded.module.setEventsFromText (text);

    const auto kept = loaded.events();
    ASSERT_EQ (kept.size(), 4096u);
    EXPECT_EQ (kept.back().position, 4095);
    EXPECT_EQ (loaded.module.recordedCount.load(), 2048);

    // Recording 5000 gate changes while playing stores 4096 and never allocates.
    Rig rig (48000.0, 512);
    rig.set (".rec", 1.0f);
    rig.set (".play", 1.0f);
    const auto* storage = rig.module.events.data();

    int64_t allocations = 0;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            rig.module.inputs[MemoryCore::pitchIn].buffer[(size_t) i] = 1.0f;
            rig.module.inputs[MemoryCore::gateIn].buffer[(size_t) i] = i % 2 == 0 ? 10.0f : 0.0f;
        }

        test::AllocationCounter counter;
        rig.module.process (512);
        allocations += counter.allocations();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (rig.events().size(), 4096u);
    EXPECT_EQ (rig.module.events.data(), storage);
    EXPECT_EQ (rig.module.recordedCount.load(), 2048);
}

} // namespace
} // namespace tulvex
