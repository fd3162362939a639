#include "dsp/SlotStepper.h"

#include <gtest/gtest.h>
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

} // namespace
} // namespace tulvex
