#include "dsp/SlotStepper.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <vector>

namespace tulvex
{
namespace
{

// The slots visited by `advances` trigger edges on the advance input (clock stopped).
std::vector<int> slotsAfterTriggers (SlotStepper& stepper, int count, SlotStepper::Rule rule, int advances)
{
    std::vector<int> visited;
    const float trigger[2] { 5.0f, 0.0f };
    for (int k = 0; k < advances; ++k)
    {
        EXPECT_EQ (stepper.render (trigger, 2, nullptr, 0, 2, count, rule, false, 0.0), 1);
        visited.push_back (stepper.slot);
    }
    return visited;
}

TEST (SlotStepper, ForwardAndPingPongOrders)
{
    SlotStepper forward;
    EXPECT_EQ (slotsAfterTriggers (forward, 4, SlotStepper::forward, 6), (std::vector<int> { 1, 2, 3, 0, 1, 2 }));

    // Each end is visited once per sweep.
    SlotStepper pingPong;
    EXPECT_EQ (slotsAfterTriggers (pingPong, 4, SlotStepper::pingPong, 8),
               (std::vector<int> { 1, 2, 3, 2, 1, 0, 1, 2 }));

    // Fewer slots than the current one: forward wraps by the new count.
    SlotStepper shrunk;
    slotsAfterTriggers (shrunk, 8, SlotStepper::forward, 6);
    EXPECT_EQ (slotsAfterTriggers (shrunk, 3, SlotStepper::forward, 2), (std::vector<int> { 1, 2 }));

    EXPECT_EQ (SlotStepper::ruleFor (0.0f), SlotStepper::forward);
    EXPECT_EQ (SlotStepper::ruleFor (1.0f), SlotStepper::pingPong);
    EXPECT_EQ (SlotStepper::ruleFor (2.0f), SlotStepper::random);
}

TEST (SlotStepper, RandomOrderMovesEveryTimeAndCoversTheSlots)
{
    SlotStepper stepper;
    std::array<int, 8> visits {};
    int previous = stepper.slot;

    for (const int slot : slotsAfterTriggers (stepper, 8, SlotStepper::random, 8000))
    {
        ASSERT_NE (slot, previous);
        ASSERT_GE (slot, 0);
        ASSERT_LT (slot, 8);
        ++visits[(size_t) slot];
        previous = slot;
    }

    for (const int v : visits)
        EXPECT_NEAR (v, 1000, 150);

    // After a restart the same seed replays the same order.
    const auto first = slotsAfterTriggers (stepper, 5, SlotStepper::random, 20);
    stepper.restart();
    SlotStepper fresh;
    EXPECT_EQ (slotsAfterTriggers (stepper, 5, SlotStepper::random, 20),
               slotsAfterTriggers (fresh, 5, SlotStepper::random, 20));
    EXPECT_NE (first, slotsAfterTriggers (fresh, 5, SlotStepper::random, 20));
}

TEST (SlotStepper, ClockAndTriggerShareOneAdvanceAndEachChangeGivesATrigger)
{
    SlotStepper stepper;
    stepper.triggerSamples = 2;

    // A quarter cycle per sample: the clock wraps at samples 3, 7 and 11; an edge at 7 adds none.
    std::vector<float> advIn (12, 0.0f), chg (12, -1.0f);
    advIn[7] = 10.0f;
    EXPECT_EQ (stepper.render (advIn.data(), 12, chg.data(), 12, 12, 8, SlotStepper::forward, true, 0.25), 3);
    EXPECT_EQ (stepper.slot, 3);
    EXPECT_EQ (chg, (std::vector<float> { 0, 0, 0, 10, 10, 0, 0, 10, 10, 0, 0, 10 }));

    // Missing buffers: the clock runs on, nothing is read or written.
    EXPECT_EQ (stepper.render (nullptr, 0, nullptr, 0, 4, 8, SlotStepper::forward, true, 0.25), 1);
    EXPECT_EQ (stepper.slot, 4);

    stepper.restart();
    EXPECT_EQ (stepper.slot, 0);
    EXPECT_EQ (stepper.phase, 0.0);
    EXPECT_EQ (stepper.changeCountdown, 0);
    EXPECT_EQ (stepper.triggerSamples, 2);
}

TEST (SlotStepper, BlockSizeDoesNotMoveChanges)
{
    // 1/256 of a cycle per sample is exact in binary: the clock wraps at samples 255, 511, ...
    // and each change holds "chg" high for 5 samples, whatever the block size.
    constexpr int total = 2048;
    std::vector<float> expected (total, 0.0f);
    for (int wrap = 255; wrap < total; wrap += 256)
        for (int k = wrap; k < wrap + 5 && k < total; ++k)
            expected[(size_t) k] = 10.0f;

    for (const int blockSize : { 1, 7, 64, 300, 512 })
    {
        SlotStepper stepper;
        stepper.triggerSamples = 5;
        std::vector<float> advIn (total, 0.0f), chg (total, -1.0f);
        int changes = 0;

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            changes += stepper.render (advIn.data() + start, n, chg.data() + start, n, n, 8, SlotStepper::forward, true,
                                       1.0 / 256.0);
        }

        EXPECT_EQ (chg, expected) << "block size " << blockSize;
        EXPECT_EQ (changes, 8) << "block size " << blockSize;
        EXPECT_EQ (stepper.slot, 0) << "block size " << blockSize;
        EXPECT_NEAR (stepper.phase, 0.0, 1e-9) << "block size " << blockSize;
    }

    // Stopped, a trigger still running out is finished across blocks, and a late edge counts.
    SlotStepper stopped;
    stopped.triggerSamples = 600;
    stopped.select (3);
    std::vector<float> advIn (512, 0.0f), chg (512, -1.0f);
    EXPECT_EQ (stopped.render (advIn.data(), 512, chg.data(), 512, 512, 8, SlotStepper::forward, false, 0.1), 0);
    EXPECT_EQ (chg[511], 10.0f);
    EXPECT_EQ (stopped.render (advIn.data(), 512, chg.data(), 512, 512, 8, SlotStepper::forward, false, 0.1), 0);
    EXPECT_EQ (chg[87], 10.0f);
    EXPECT_EQ (chg[88], 0.0f);
    EXPECT_EQ (stopped.phase, 0.0);
    advIn[500] = 10.0f;
    EXPECT_EQ (stopped.render (advIn.data(), 512, chg.data(), 512, 512, 8, SlotStepper::forward, false, 0.1), 1);
    EXPECT_EQ (stopped.slot, 4);
    EXPECT_EQ (chg[499], 0.0f);
    EXPECT_EQ (chg[500], 10.0f);
}

} // namespace
} // namespace tulvex
