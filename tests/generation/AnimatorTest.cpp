/*
 * Tests the knob animator that the processor builds when animation is switched on: which knobs it
 * picks as targets, how each target's rate, depth, base and phase are set and then moved on each
 * timer tick, and how stopping glides the knobs back. Each test gets a fresh processor. Setup and
 * teardown clear the namespace-level lock set and held-knob set, so no test sees another's locks.
 * Most tests stop the animator's timer and call timerCallback by hand, so a knob's position after
 * a given number of ticks can be checked exactly. The last tests cover the lock-list text, the
 * knob modes, and a lock change being one undo step.
 */
#include "engine/TulvexProcessor.h"
#include "generation/Animator.h"
#include "generation/KnobLocks.h"
#include "generation/KnobRules.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Counts the writes of one root property.
struct PropertyWrites : juce::ValueTree::Listener
{
    explicit PropertyWrites (juce::Identifier watched) : key (std::move (watched)) {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Only changes of the watched identifier count. For example, two starts that each wrote
        // animOn would give 2, while writes of other properties add nothing.
        count += property == key ? 1 : 0;
    }
    juce::Identifier key;
    int count = 0;
};

class KnobAnimation : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        processor = std::make_unique<TulvexProcessor>();
        // Restoring from empty text leaves no knob locked, so every test starts with all knobs
        // free.
        tulvex::restoreKnobLocks ({});
    }

    void TearDown() override
    {
        // The held set stores parameter pointers into this processor. It is cleared before the
        // processor is destroyed, so no later test finds a pointer into a deleted processor.
        tulvex::restoreKnobLocks ({});
        tulvex::heldKnobs.clear();
        processor.reset();
        TemporaryHome::TearDown();
    }

    // Gives null for an id the processor does not define. The tests only pass ids they know exist.
    juce::RangedAudioParameter* knob (const char* id) { return processor->parameters.getParameter (id); }

    // Searches the animator's targets linearly by parameter id. Null means the knob is not
    // animated, which several tests check. The animator must already exist, so call this only
    // after animation has started.
    TulvexProcessor::Animator::Target* targetOf (const char* id)
    {
        for (auto& target : processor->animator->targets)
            if (target.parameter != nullptr && target.parameter->getParameterID() == id)
                return &target;
        return nullptr;
    }

    // Each call advances the animation by exactly one tick, whatever the wall clock does. Tests
    // stop the real timer first, so only these calls move knobs.
    void tick (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            processor->animator->timerCallback();
    }

    std::unique_ptr<TulvexProcessor> processor;
};

// Starting twice must reuse the same animator, build its targets once and write animOn once. The
// second call only sees the animator already running.
TEST_F (KnobAnimation, StartingTwiceBuildsOnceAndWritesOnce)
{
    PropertyWrites writes ("animOn");
    processor->parameters.state.addListener (&writes);
    processor->setAnimating (true);
    auto* first = processor->animator.get();
    processor->setAnimating (true);
    processor->parameters.state.removeListener (&writes);

    EXPECT_EQ (writes.count, 1);
    EXPECT_EQ (processor->animator.get(), first);
    EXPECT_EQ (first->buildCount, 1);
    EXPECT_TRUE (first->isTimerRunning());
    EXPECT_FALSE (first->targets.empty());

    // Only knobs of racked modules move: prgA and osc4 are not in the default rack.
    for (const auto& target : first->targets)
    {
        EXPECT_FALSE (target.parameter->getParameterID().startsWith ("prgA"));
        EXPECT_FALSE (target.parameter->getParameterID().startsWith ("osc4"));
    }
    EXPECT_NE (targetOf ("osc1.timbre"), nullptr);
}

// Only osc1 is racked after the cabinet edit. A plain prefix test on "osc1" would also accept
// "osc10.timbre". Each target is instead mapped through moduleKeyForParameter and looked up as a
// whole key.
TEST_F (KnobAnimation, KeysThatStartLikeARackedKeyStayStill)
{
    // osc1 is racked; osc10 .. osc19 share its first letters but are not.
    auto cabinet = processor->parameters.state.getChildWithName ("CABINET");
    // The cabinet is edited before animation starts, so the targets are built from this rack and
    // not from the default one.
    cabinet.setProperty ("size", 12, nullptr);
    cabinet.setProperty ("modules", "midi@0,osc1@1,out@6", nullptr);
    processor->setAnimating (true);

    const auto racked = processor->getRackModuleKeys();
    ASSERT_TRUE (racked.contains ("osc1"));
    ASSERT_FALSE (racked.contains ("osc10"));
    int oscillatorKnobs = 0;
    for (const auto& target : processor->animator->targets)
    {
        const auto id = target.parameter->getParameterID();
        EXPECT_TRUE (racked.contains (processor->moduleKeyForParameter (id))) << id;
        oscillatorKnobs += id.startsWith ("osc1.") ? 1 : 0;
    }
    EXPECT_GT (oscillatorKnobs, 0);
    EXPECT_EQ (targetOf ("osc10.timbre"), nullptr);
}

// Two start and stop cycles on one processor must draw the same id, rate, depth and base for each
// target, in the same order. The eight ticks after each stop finish the glide back, so the second
// start sees the same knob values as the first.
TEST_F (KnobAnimation, TwoFreshStartsGiveIdenticalMotion)
{
    std::vector<std::tuple<juce::String, float, float, float>> runs[2];
    for (auto& run : runs)
    {
        processor->setAnimating (true);
        for (const auto& t : processor->animator->targets)
            run.emplace_back (t.parameter->getParameterID(), t.rate, t.depth, t.base);
        processor->setAnimating (false);
        tick (8);
    }
    ASSERT_FALSE (runs[0].empty());
    EXPECT_EQ (runs[0], runs[1]);

    // Depth follows the amount: 0.3 x 0.35 by default.
    processor->setAnimating (true);
    EXPECT_NEAR (targetOf ("osc1.timbre")->depth, 0.105f, 1.0e-6f);
}

TEST_F (KnobAnimation, StoppingGlidesBackInEightEqualStepsThenStops)
{
    knob ("osc1.timbre")->setValueNotifyingHost (0.4f);
    knob ("osc2.timbre")->setValueNotifyingHost (0.4f);
    processor->setAnimating (true);
    // The test drives the ticks itself, so no real tick can slip in between the checks.
    processor->animator->stopTimer(); // ticks are driven by hand

    // Both knobs were carried up to 0.8 by the animation itself.
    for (const auto* id : { "osc1.timbre", "osc2.timbre" })
    {
        auto* target = targetOf (id);
        ASSERT_NE (target, nullptr);
        ASSERT_NEAR (target->base, 0.4f, 1.0e-6f);
        knob (id)->setValueNotifyingHost (0.8f);
        // Recording 0.8 as the last written value makes the animator treat it as its own write.
        // Otherwise the jump would look like a user drag and become the new centre.
        target->lastWritten = knob (id)->getValue();
    }

    processor->setAnimating (false);
    EXPECT_FALSE (processor->animator->on);
    // The timer is stopped again after the stop call, so the glide moves only by the ticks below.
    processor->animator->stopTimer();

    for (int step = 1; step <= 8; ++step)
    {
        tick (1);
        EXPECT_NEAR (knob ("osc1.timbre")->getValue(), 0.8f - 0.05f * (float) step, 1.0e-5f) << step;
        // From step 2 osc2.timbre holds a value the animator did not write. The remaining glide
        // steps must leave it at 0.1.
        if (step == 2)
            knob ("osc2.timbre")->setValueNotifyingHost (0.1f); // the user takes it
    }
    EXPECT_NEAR (knob ("osc2.timbre")->getValue(), 0.1f, 1.0e-6f);
    // Once the glide ends, the animator holds no targets and its timer is off.
    EXPECT_TRUE (processor->animator->targets.empty());
    EXPECT_FALSE (processor->animator->isTimerRunning());
}

// Two knobs are locked through the knobHeld list and one is held by the mouse through the held
// set. None of the three may move, either while animating or while gliding back.
TEST_F (KnobAnimation, LockedAndMouseHeldKnobsNeverMove)
{
    processor->parameters.state.setProperty ("knobHeld", "osc1.timbre,osc2.sym", nullptr);
    auto* held = knob ("osc3.timbre");
    tulvex::heldKnobs.insert (held);

    std::map<juce::String, float> before;
    for (auto* p : processor->getParameters())
        before[dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()] = p->getValue();

    processor->setAnimating (true);
    processor->animator->stopTimer();
    EXPECT_EQ (targetOf ("osc1.timbre"), nullptr);
    tick (200);

    auto moved = 0;
    for (auto* p : processor->getParameters())
        moved += p->getValue() != before[dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()] ? 1 : 0;
    // More than ten moved knobs show the animation really ran, so the still knobs are not just a
    // stalled animator.
    EXPECT_GT (moved, 10);
    for (const auto* id : { "osc1.timbre", "osc2.sym", "osc3.timbre" })
        EXPECT_EQ (knob (id)->getValue(), before[id]) << id;

    // The glide-back leaves them alone too.
    processor->setAnimating (false);
    tick (8);
    for (const auto* id : { "osc1.timbre", "osc2.sym", "osc3.timbre" })
        EXPECT_EQ (knob (id)->getValue(), before[id]) << id;
}

TEST_F (KnobAnimation, WindowsDirectionAndSteppedTranspositions)
{
    // A knob at the top of its window starts with phase pi. Since the sine just past pi is
    // negative, the first tick moves it down rather than past the top.
    knob ("lpgA1.level")->setValueNotifyingHost (1.0f);  // at the top of 0.35..1
    knob ("osc1.coarse")->setValueNotifyingHost (0.95f); // above 0.15..0.85: the window widens
    processor->setAnimating (true);
    processor->animator->stopTimer();

    auto* level = targetOf ("lpgA1.level");
    ASSERT_NE (level, nullptr);
    EXPECT_NEAR (level->phase, juce::MathConstants<float>::pi, 1.0e-6f);
    tick (1);
    EXPECT_LT (knob ("lpgA1.level")->getValue(), 1.0f);

    auto* coarse = targetOf ("osc1.coarse");
    // The knob at 0.95 lies above the 0.15..0.85 window. Only the top end widens to take it in,
    // giving 0.15..0.95.
    EXPECT_FLOAT_EQ (coarse->low, 0.15f);
    EXPECT_NEAR (coarse->high, 0.95f, 1.0e-6f);
    EXPECT_TRUE (targetOf ("osc1.transpose")->stepped);

    // With "animMelodic" off the transposition is not stepped.
    processor->setAnimating (false);
    // The property is changed while animation is stopped. The next start builds the transposition
    // target as unstepped.
    processor->parameters.state.setProperty ("animMelodic", false, nullptr);
    processor->setAnimating (true);
    EXPECT_FALSE (targetOf ("osc1.transpose")->stepped);
}

// A tick is 50 ms: after k ticks a free knob sits at base + sin(k x rate x 2 pi x 0.05) x depth,
// its rate being the drawn base rate times 2^((speed - 0.5) x 5), within the 0.0015 the Animator
// lets a knob lag before it writes.
TEST_F (KnobAnimation, AfterKTicksAKnobSitsWhereItsRateAndDepthPutIt)
{
    const char* knobs[] { "osc1.timbre", "osc2.timbre", "osc3.timbre" };
    // The rate factor is 2^((speed - 0.5) x 5). Speed 0.5 gives 2^0 = 1, and speed 1.0 gives
    // 2^2.5, about 5.66.
    for (const auto& [speed, factor] : { std::pair { 0.5, 1.0 }, std::pair { 1.0, std::pow (2.0, 2.5) } })
    {
        // A fresh processor for each speed, so both runs draw from the same starting state.
        processor = std::make_unique<TulvexProcessor>();
        processor->parameters.state.setProperty ("animSpeed", speed, nullptr);
        for (const auto* id : knobs)
            knob (id)->setValueNotifyingHost (0.5f);
        processor->setAnimating (true);
        processor->animator->stopTimer(); // ticks are driven by hand

        struct Motion
        {
            double base, depth, rate;
        };
        std::vector<Motion> motions;
        for (const auto* id : knobs)
        {
            const auto* target = targetOf (id);
            ASSERT_NE (target, nullptr) << id;
            // Default amount 0.35 and variance 0.5: depth 0.105; module rate 0.03..0.12 Hz, times
            // 0.6..1.16 for the knob.
            EXPECT_NEAR (target->depth, 0.105f, 1.0e-6f) << id;
            EXPECT_NEAR (target->rate, target->baseRate * factor, 1.0e-5 * factor) << id;
            // Bounds for the drawn base rate: 0.6 x 0.03 = 0.018 Hz up to 1.16 x 0.12 = 0.1392 Hz,
            // each with a small slack.
            EXPECT_GE (target->baseRate, 0.6f * 0.03f - 1.0e-6f) << id;
            EXPECT_LE (target->baseRate, 1.16f * 0.12f + 1.0e-6f) << id;
            motions.push_back ({ target->base, target->depth, target->rate });
        }

        // done counts the ticks already made, so each k below is a total count since the start.
        int done = 0;
        for (const int k : { 1, 5, 20, 40, 80, 120, 200 })
        {
            tick (k - done);
            done = k;
            for (size_t i = 0; i < motions.size(); ++i)
            {
                const auto& m = motions[i];
                // For example, at rate 0.1 Hz after k = 20 ticks the angle is 20 x 0.1 x 2 pi x
                // 0.05 = 0.2 pi. The sine of that is about 0.588, so the knob sits at base + 0.062
                // for depth 0.105.
                const auto expected =
                    m.base + std::sin (k * m.rate * 2.0 * juce::MathConstants<double>::pi * 0.05) * m.depth;
                // 0.0016 allows the 0.0015 lag the Animator permits before writing, plus rounding.
                EXPECT_NEAR (knob (knobs[i])->getValue(), expected, 0.0016)
                    << knobs[i] << " speed " << speed << " after " << k << " ticks";
            }
        }
    }
}

// A user write between ticks is picked up on the next tick. The written value becomes the base and
// the phase resets to 0, so the motion restarts from the dragged position.
TEST_F (KnobAnimation, ADraggedKnobBecomesTheNewCentre)
{
    processor->setAnimating (true);
    processor->animator->stopTimer();
    tick (5);
    knob ("osc1.timbre")->setValueNotifyingHost (0.9f);
    tick (1);
    auto* target = targetOf ("osc1.timbre");
    EXPECT_NEAR (target->base, 0.9f, 1.0e-6f);
    EXPECT_EQ (target->phase, 0.0f);
}

TEST_F (KnobAnimation, RetargetingDropsOnlyTheNewlyLockedKnob)
{
    processor->setAnimating (true);
    processor->animator->stopTimer();
    // Seven ticks move the phases away from zero, so kept phases can be told apart from freshly
    // drawn ones.
    tick (7);
    const auto before = processor->animator->targets;

    processor->parameters.state.setProperty ("knobHeld", "osc2.timbre", nullptr);
    processor->retargetAnimation();
    const auto& after = processor->animator->targets;
    ASSERT_EQ (after.size(), before.size() - 1);
    EXPECT_EQ (targetOf ("osc2.timbre"), nullptr);
    // j walks the new targets in step with the old ones, skipping the dropped knob. This checks
    // that the order survives as well as the values.
    size_t j = 0;
    for (const auto& old : before)
    {
        if (old.parameter->getParameterID() == "osc2.timbre")
            continue;
        const auto& now = after[j++];
        EXPECT_EQ (now.parameter, old.parameter);
        EXPECT_EQ (now.phase, old.phase);
        EXPECT_EQ (now.rate, old.rate);
        EXPECT_EQ (now.depth, old.depth);
    }
    EXPECT_EQ (processor->animator->buildCount, 1); // kept targets draw nothing new
}

TEST_F (KnobAnimation, SpeedScalesEveryRate)
{
    processor->setAnimating (true);
    processor->parameters.state.setProperty ("animSpeed", 1.0, nullptr);
    // applySpeed recomputes each rate from its base rate on the running animator, without building
    // the targets again.
    TulvexProcessor::Animator::applySpeed (*processor);
    for (const auto& t : processor->animator->targets)
        EXPECT_NEAR (t.rate, t.baseRate * std::pow (2.0f, 2.5f), 1.0e-5f);
    processor->parameters.state.setProperty ("animSpeed", "nan", nullptr); // unreadable: 0.5, factor 1
    TulvexProcessor::Animator::applySpeed (*processor);
    for (const auto& t : processor->animator->targets)
        EXPECT_FLOAT_EQ (t.rate, t.baseRate);
}

//==============================================================================================
TEST_F (KnobAnimation, KnobLockTextRestoresNonEmptyIdsAndJoinsCleanly)
{
    // Empty entries are dropped, duplicates merge and a lone space counts as an id. The set's
    // ordering puts " " before "a.y", so the joined text is sorted.
    tulvex::restoreKnobLocks (",b.x,,a.y, ,a.y,");
    EXPECT_EQ (tulvex::lockedKnobs(), (std::set<juce::String> { " ", "a.y", "b.x" }));
    EXPECT_EQ (tulvex::joinLockedKnobs(), " ,a.y,b.x");
    EXPECT_FALSE (tulvex::knobIsFree ("a.y"));
    EXPECT_TRUE (tulvex::knobIsFree ("c.z"));
    // Empty text clears every lock.
    tulvex::restoreKnobLocks ("");
    EXPECT_EQ (tulvex::joinLockedKnobs(), "");
}

TEST_F (KnobAnimation, KnobModesWriteTheLockListAndTheMode)
{
    auto& root = processor->parameters.state;
    // Mode "none" locks every movable knob and writes the sorted list to knobHeld. "custom"
    // rewrites only the mode, and "all" clears both the list and the set.
    tulvex::applyKnobMode (*processor, "none");
    auto ids = tulvex::movableKnobIds (*processor);
    // Sorted case-sensitively, so the expected text follows the order of the stored list.
    ids.sort (false);
    EXPECT_EQ (root["knobHeld"].toString(), ids.joinIntoString (","));
    EXPECT_EQ (root["animKnobMode"].toString(), "none");
    EXPECT_TRUE (ids.contains ("osc1.transpose"));
    EXPECT_FALSE (ids.contains ("osc1.order")); // a choice

    // Erasing only from the in-memory set: custom mode does not write the list back, so knobHeld
    // keeps the full list while knobIsFree reads the set.
    tulvex::lockedKnobs().erase ("osc1.timbre");
    tulvex::applyKnobMode (*processor, "custom");
    EXPECT_EQ (root["knobHeld"].toString(), ids.joinIntoString (",")); // untouched
    EXPECT_EQ (root["animKnobMode"].toString(), "custom");
    EXPECT_FALSE (tulvex::knobIsFree ("osc2.timbre"));
    EXPECT_TRUE (tulvex::knobIsFree ("osc1.timbre"));

    tulvex::applyKnobMode (*processor, "all");
    EXPECT_EQ (root["knobHeld"].toString(), "");
    EXPECT_EQ (root["animKnobMode"].toString(), "all");
    EXPECT_TRUE (tulvex::lockedKnobs().empty());
}

TEST_F (KnobAnimation, ARightClickLockChangeIsOneUndoStep)
{
    auto& root = processor->parameters.state;
    tulvex::applyKnobMode (*processor, "none");
    const auto lockedAll = root["knobHeld"].toString();
    processor->setAnimating (true);
    // A first edit, so the history holds its starting state already.
    processor->performUndoable ([&root] { root.setProperty ("patchName", "Locks", nullptr); });

    // The undo count before the lock change, so exactly one new entry can be checked for.
    const auto steps = processor->getUndoEntryCount();
    tulvex::lockedKnobs().erase ("osc1.timbre"); // what the knob's right click does
    // Writes the lock set back as one undoable edit. It also switches the mode to custom and
    // retargets the running animation.
    tulvex::storeKnobLocks (*processor);

    EXPECT_EQ (processor->getUndoEntryCount(), steps + 1);
    EXPECT_EQ (root["animKnobMode"].toString(), "custom");
    EXPECT_FALSE (root["knobHeld"].toString().contains ("osc1.timbre,"));
    EXPECT_NE (targetOf ("osc1.timbre"), nullptr); // retargeted: the freed knob animates
    // Only osc1.timbre is free, so it is the single target.
    EXPECT_EQ (processor->animator->targets.size(), 1u);

    // One undo step restores both knobHeld and animKnobMode together.
    ASSERT_TRUE (processor->stepUndoHistory (-1));
    EXPECT_EQ (processor->parameters.state["knobHeld"].toString(), lockedAll);
    EXPECT_EQ (processor->parameters.state["animKnobMode"].toString(), "none");
}

} // namespace
