#include "modules/FlightComputer.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

using test::Signal;

constexpr int forward = 0;
constexpr int pingPong = 1;
constexpr int random = 2;

// The random order as the module must produce it after a prepare: a 64-bit xorshift (13, 7, 17)
// from its fixed seed, up to eight draws for a slot other than the current one.
std::vector<int> randomOrder (int count, int steps)
{
    uint64_t state = 0x9E3779B97F4A7C15ull;
    int slot = 0;
    std::vector<int> order;

    for (int step = 0; step < steps; ++step)
    {
        int candidate = slot;
        for (int draw = 0; draw < 8; ++draw)
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            candidate = (int) (state % (uint64_t) count);
            if (candidate != slot)
                break;
        }
        slot = candidate;
        order.push_back (slot);
    }

    return order;
}

struct Rig : test::ModuleRig<FlightComputer>
{
    explicit Rig (double rate = 48000.0, int block = 128) : ModuleRig ("prgA", rate, block) {}

    // Stores a raw value the host could never set (outside the parameter's range).
    void setRaw (const char* suffix, float value)
    {
        auto* raw = bare.state.getRawParameterValue (key + suffix);
        ASSERT_NE (raw, nullptr) << suffix;
        raw->store (value);
    }

    // Renders `count` samples of "chg" in blocks; "advIn" is read at absolute sample indices,
    // counted from the rig's start.
    std::vector<float> render (int count, const Signal& advIn = {})
    {
        const auto out = record (count, { { FlightComputer::advIn, advIn } }, now);
        now += count;
        return out[FlightComputer::chg];
    }

    // One 5 V trigger of 20 samples on "advIn" followed by 480 quiet samples; returns the slot.
    int pulse()
    {
        const int start = now;
        render (500, [start] (int t) { return t - start < 20 ? 5.0f : 0.0f; });
        return module.slotDisplay.load();
    }

    std::vector<int> pulses (int count)
    {
        std::vector<int> slots;
        for (int k = 0; k < count; ++k)
            slots.push_back (pulse());
        return slots;
    }

    int now = 0;
};

// Start indices of the runs of 10 V in a gate output, and their lengths.
struct Runs
{
    std::vector<int> starts;
    std::vector<int> lengths;
};

Runs highRuns (const std::vector<float>& out)
{
    Runs runs;
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_TRUE (out[i] == 0.0f || out[i] == 10.0f) << "sample " << i << " = " << out[i];
        if (out[i] > 5.0f && (i == 0 || out[i - 1] < 5.0f))
        {
            runs.starts.push_back ((int) i);
            runs.lengths.push_back (0);
        }
        if (out[i] > 5.0f)
            ++runs.lengths.back();
    }
    return runs;
}

TEST (FlightComputer, TriggersStepThroughTheSlotsInEachOrder)
{
    struct Case
    {
        const char* name;
        int order;
        float slots;
        std::vector<int> expected;
    };

    const std::vector<Case> cases {
        { "forward 8", forward, 8.0f, { 1, 2, 3, 4, 5, 6, 7, 0, 1 } },
        { "forward 3", forward, 3.0f, { 1, 2, 0, 1, 2, 0 } },
        { "slots 1 counts as 2", forward, 1.0f, { 1, 0, 1, 0 } },
        { "ping-pong 4", pingPong, 4.0f, { 1, 2, 3, 2, 1, 0, 1, 2, 3, 2 } },
        { "ping-pong 2", pingPong, 2.0f, { 1, 0, 1, 0, 1 } },
        { "random 8", random, 8.0f, randomOrder (8, 24) },
        { "random 5", random, 5.0f, randomOrder (5, 24) },
        { "random 2", random, 2.0f, randomOrder (2, 12) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.set (".order", (float) c.order);
        rig.setRaw (".slots", c.slots);

        const auto before = rig.module.slotChangeCount.load();
        EXPECT_EQ (rig.pulses ((int) c.expected.size()), c.expected);
        EXPECT_EQ (rig.module.slotChangeCount.load() - before, (int) c.expected.size());
    }
}

TEST (FlightComputer, RandomOrderNeverRepeatsASlotAndRestartsAtPrepare)
{
    Rig rig;
    rig.set (".order", (float) random);
    rig.set (".slots", 8.0f);

    const auto first = rig.pulses (64);
    for (size_t k = 1; k < first.size(); ++k)
        EXPECT_NE (first[k], first[k - 1]) << "step " << k;

    // Every slot turns up in 64 draws from a fair generator.
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_NE (std::find (first.begin(), first.end(), slot), first.end()) << slot;

    // A prepare returns to slot 0 without announcing it, and the order repeats.
    const auto shown = rig.module.slotDisplay.load();
    const auto changes = rig.module.slotChangeCount.load();
    rig.module.prepare (48000.0, 128);
    EXPECT_EQ (rig.module.slotDisplay.load(), shown);
    EXPECT_EQ (rig.module.slotChangeCount.load(), changes);
    EXPECT_EQ (rig.pulses (64), first);

    // Every instance plays the same order.
    Rig other;
    other.set (".order", (float) random);
    other.set (".slots", 8.0f);
    EXPECT_EQ (other.pulses (64), first);
}

TEST (FlightComputer, AdvanceInputNeedsARisingEdgeAboveThreshold)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        Signal advIn;
        int expectedChanges;
    };

    const std::vector<Case> cases {
        { "exactly 2.5 V is low", [] (int) { return 2.5f; }, 0 },
        { "NaN is low", [nan] (int) { return nan; }, 0 },
        { "held high across blocks advances once", [] (int t) { return t >= 100 ? 2.6f : 0.0f; }, 1 },
        { "three separate pulses", [] (int t) { return (t % 1000) < 300 && t < 3000 ? 10.0f : 0.0f; }, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (48000.0, 128);
        const auto before = rig.module.slotChangeCount.load();
        const auto out = rig.render (4000, c.advIn);
        EXPECT_EQ (rig.module.slotChangeCount.load() - before, c.expectedChanges);
        EXPECT_EQ ((int) highRuns (out).starts.size(), c.expectedChanges);
    }
}

TEST (FlightComputer, InternalClockAdvancesAtItsRateWithFixedTriggers)
{
    struct Case
    {
        double sampleRate;
        float rate; // Hz
        int block;
    };

    for (const auto& c : { Case { 48000.0, 0.25f, 512 }, Case { 96000.0, 4.0f, 64 }, Case { 44100.0, 1.0f, 1 },
                           Case { 192000.0, 2.0f, 333 } })
    {
        SCOPED_TRACE (c.sampleRate);
        Rig rig (c.sampleRate, c.block);
        rig.set (".run", 1.0f);
        rig.set (".rate", c.rate);

        const double period = c.sampleRate / c.rate; // samples per advance
        const auto out = rig.render ((int) std::ceil (2.5 * period));
        const auto runs = highRuns (out);

        ASSERT_EQ (runs.starts.size(), 2u);
        const int triggerLength = (int) (c.sampleRate * 0.004);

        for (int k = 0; k < 2; ++k)
        {
            // The phase reaches 1 on the sample that completes the period.
            EXPECT_NEAR (runs.starts[(size_t) k], (k + 1) * period - 1.0, 1.0) << k;
            EXPECT_EQ (runs.lengths[(size_t) k], triggerLength) << k;
        }
        EXPECT_EQ (rig.module.slotDisplay.load(), 2);
    }

    // With the clock off nothing moves.
    Rig idle;
    idle.set (".rate", 4.0f);
    const auto out = idle.render (48000);
    EXPECT_TRUE (highRuns (out).starts.empty());
    EXPECT_EQ (idle.module.slotDisplay.load(), 0);
}

TEST (FlightComputer, ClockAndTriggerOnOneSampleAdvanceOnce)
{
    // Find the sample where the clock wraps, then trigger "advIn" on exactly that sample.
    Rig probe;
    probe.set (".run", 1.0f);
    probe.set (".rate", 4.0f);
    const auto wrap = highRuns (probe.render (13000)).starts.at (0);

    Rig rig;
    rig.set (".run", 1.0f);
    rig.set (".rate", 4.0f);
    const auto out = rig.render (13000, [wrap] (int t) { return t >= wrap && t < wrap + 10 ? 10.0f : 0.0f; });

    EXPECT_EQ (rig.module.slotChangeCount.load(), 1);
    EXPECT_EQ (rig.module.slotDisplay.load(), 1);
    EXPECT_EQ (highRuns (out).starts, std::vector<int> { wrap });
}

TEST (FlightComputer, FewerSlotsWhileOnAHighSlot)
{
    struct Case
    {
        int order;
        std::vector<int> expected; // after slot 6 with the slots lowered to 3
    };

    for (const auto& c : { Case { forward, { 1, 2, 0 } }, Case { pingPong, { 2, 1, 0, 1 } } })
    {
        SCOPED_TRACE (c.order);
        Rig rig;
        ASSERT_EQ (rig.pulses (6).back(), 6);

        rig.set (".slots", 3.0f);
        rig.set (".order", (float) c.order);
        EXPECT_EQ (rig.pulses ((int) c.expected.size()), c.expected);
    }
}

TEST (FlightComputer, SelectedSlotTriggersFromTheFirstSampleAndContinuesTheSequence)
{
    Rig rig (48000.0, 64);
    ASSERT_EQ (rig.module.slotCount(), 8);

    // As the audio callback does for a program change, before the engine pass.
    rig.module.selectSlot (3);
    EXPECT_EQ (rig.module.slotDisplay.load(), 3);
    EXPECT_EQ (rig.module.slotChangeCount.load(), 1);

    const auto first = rig.render (64);
    EXPECT_EQ (first.front(), 10.0f);
    EXPECT_EQ (rig.module.changeLed.load(), 1.0f);

    const auto rest = rig.render (256);
    std::vector<float> out (first);
    out.insert (out.end(), rest.begin(), rest.end());
    const auto runs = highRuns (out);
    EXPECT_EQ (runs.starts, std::vector<int> { 0 });
    EXPECT_EQ (runs.lengths, std::vector<int> { 192 });
    EXPECT_EQ (rig.module.changeLed.load(), 0.0f);

    EXPECT_EQ (rig.pulse(), 4);
}

} // namespace
} // namespace tulvex
