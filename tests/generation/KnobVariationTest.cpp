/*
 * Tests the processor's random knob variation, varyKnobs, which takes a Random, a list of
 * parameter-ID prefixes, an amount, a melodic flag and a set of IDs to skip. Each test gets a
 * fresh TulvexProcessor inside a temporary home and reads values back as normalised 0..1 figures,
 * so the bounds below are in normalised units unless a test reads raw plain values. Paired Random
 * objects built from the same seed let a test predict the draw the processor will take, or check
 * how many draws it took.
 */
#include "engine/TulvexProcessor.h"
#include "generation/KnobVariation.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
class KnobVariation : public tulvex::test::TemporaryHome
{
protected:
    juce::RangedAudioParameter* parameter (const char* id) { return processor.parameters.getParameter (id); }

    // Sets a normalised value through the host-notifying path, as a user edit would.
    void set (const char* id, float normalised) { parameter (id)->setValueNotifyingHost (normalised); }

    // Normalised value of every parameter in getParameters order, so two snapshots compare index
    // by index.
    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    // gtest builds a new fixture for each test, so every test starts from a default processor.
    TulvexProcessor processor;
};

TEST_F (KnobVariation, WindowsHoldAndAStepIntoAnEdgeIsMirrored)
{
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        // A level knob below its window always lands on the window's floor.
        set ("lpgA1.level", 0.2f);
        juce::Random rng (seed * 104729);
        processor.varyKnobs (rng, { "lpgA1.level" }, 0.1f, false, {});
        // Starting at 0.2 with a step of at most 0.1, the knob cannot reach 0.35 by stepping, so
        // landing exactly on 0.35 shows the floor is applied after the step.
        EXPECT_NEAR (parameter ("lpgA1.level")->getValue(), 0.35f, 1.0e-6f);

        // An attack at the top of its window (0..0.35): an upward step u comes back as 0.7 - u.
        set ("envA1.attack", 0.35f);
        juce::Random varied (seed * 7), twin (seed * 7);
        const auto start = parameter ("envA1.attack")->getValue();
        // The twin repeats the processor's single draw, a step of up to 0.05 either way. Example:
        // a draw of 0.8 gives u = 0.35 + 0.6 × 0.05 = 0.38, which overshoots the 0.35 top and is
        // reflected to 0.7 - 0.38 = 0.32.
        const auto u = start + (2.0f * twin.nextFloat() - 1.0f) * 0.05f;
        processor.varyKnobs (varied, { "envA1.attack" }, 0.05f, false, {});
        const auto expected = u > start ? 0.7f - u : u;
        EXPECT_NEAR (parameter ("envA1.attack")->getValue(), expected, 1.0e-5f) << seed;

        // A cutoff-like knob stays within 0.15..0.85 whatever the step.
        juce::Random wide (seed);
        // With the full amount of 1 a step may span the whole range, so this checks the clamp
        // rather than the step size.
        processor.varyKnobs (wide, { "osc2.coarse" }, 1.0f, false, {});
        const auto coarse = parameter ("osc2.coarse")->getValue();
        EXPECT_GE (coarse, 0.15f - 1.0e-6f);
        EXPECT_LE (coarse, 0.85f + 1.0e-6f);
    }
}

TEST_F (KnobVariation, MelodicModeSnapsTranspositionsAndSequencerStages)
{
    const std::set<int> intervals { -12, -7, -5, 0, 3, 4, 5, 7, 12 };
    std::set<int> seen;
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        juce::Random rng (seed * 6151);
        // The osc1 and seqA prefixes cover the transposition and the two stage knobs read below.
        processor.varyKnobs (rng, { "osc1", "seqA" }, 0.2f, true, {});
        const auto semitones = (int) processor.parameters.getRawParameterValue ("osc1.transpose")->load();
        EXPECT_EQ (intervals.count (semitones), 1u) << semitones;
        seen.insert (semitones);

        // A stage sits in the middle of one of 15 equal bands.
        for (const auto* id : { "seqA.s1", "seqA.s8" })
        {
            // A centred stage k has the value (k + 0.5) / 15, so this expression is a whole
            // number; for k = 0 the value is 1/30.
            const auto bands = parameter (id)->getValue() * 15.0f - 0.5f;
            EXPECT_NEAR (bands, std::round (bands), 1.0e-4f) << id;
        }
    }
    // Over 60 seeds every allowed interval must turn up at least once, so the snap cannot favour a
    // subset.
    EXPECT_EQ (seen, intervals);

    // Not melodic: a transposition moves at most the amount (plus its rounding to a semitone).
    set ("osc1.transpose", 0.5f);
    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        const auto before = processor.parameters.getRawParameterValue ("osc1.transpose")->load();
        juce::Random rng (seed);
        processor.varyKnobs (rng, { "osc1.transpose" }, 0.05f, false, {});
        const auto after = processor.parameters.getRawParameterValue ("osc1.transpose")->load();
        // The bound is 0.05 × 48 + 0.5 = 2.9 semitones, checked on the raw plain value rather than
        // the normalised one.
        EXPECT_LE (std::abs (after - before), 0.05f * 48.0f + 0.5f);
    }
}

TEST_F (KnobVariation, ChoicesSkippedKnobsAndZeroAmountStayPut)
{
    const auto before = allValues();
    juce::Random rng (5), twin (5);
    processor.varyKnobs (rng, { "" }, 0.0f, true, {});
    EXPECT_EQ (allValues(), before);
    // Equal next draws from the twins show the zero-amount call consumed no random numbers.
    EXPECT_EQ (rng.nextInt(), twin.nextInt()); // nothing drawn

    std::set<juce::String> skip { "osc1.timbre" };
    juce::Random big (9);
    // Full amount over three modules with one float knob skipped; apart from transpositions,
    // choice parameters must not move.
    processor.varyKnobs (big, { "osc1", "lpgA", "envA" }, 1.0f, false, skip);
    const auto after = allValues();
    auto moved = 0;
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
        const auto changed = after[(size_t) i] != before[(size_t) i];
        moved += changed ? 1 : 0;
        const auto isFloat = dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        const auto isTranspose = p->getParameterID().endsWith (".transpose");
        const auto inModules = p->getParameterID().startsWith ("osc1") || p->getParameterID().startsWith ("lpgA")
                               || p->getParameterID().startsWith ("envA");
        if (changed)
        {
            EXPECT_TRUE ((isFloat || isTranspose) && inModules && skip.count (p->getParameterID()) == 0)
                << p->getParameterID();
        }
    }
    // More than five changes guards against a call that moves nothing, which would pass the
    // per-parameter checks trivially.
    EXPECT_GT (moved, 5);
}

TEST_F (KnobVariation, OneSeedGivesOneResultRunAfterRun)
{
    // A second default processor given an identically seeded generator must end with identical
    // values.
    TulvexProcessor other;
    juce::Random a (0xC0FFEE), b (0xC0FFEE);
    processor.varyKnobs (a, { "osc", "env", "seq" }, 0.4f, true, {});
    other.varyKnobs (b, { "osc", "env", "seq" }, 0.4f, true, {});
    for (int i = 0; i < processor.getParameters().size(); ++i)
        ASSERT_EQ (processor.getParameters()[i]->getValue(), other.getParameters()[i]->getValue()) << i;
    // Both generators must also have consumed the same number of draws.
    EXPECT_EQ (a.nextInt(), b.nextInt());
}

} // namespace
