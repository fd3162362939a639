/*
 * Tests smartVoicing, which picks a named sound idea from a seed. It then moves oscillator,
 * paradox, Atlas, cascade, reverb, delay, envelope and step knobs toward that idea's targets by an
 * amount. The fixture builds a fixed rack with three clocks cabled into the envelope's trigger
 * inputs and known starting knobs, and tests call buildRack again to start over. Expected values
 * come from the idea table below, the stored tempo, the clock rates and the 220 Hz oscillator
 * pitch.
 */
#include "dsp/MusicTables.h"
#include "engine/TulvexProcessor.h"
#include "generation/RepatchTestSupport.h"
#include "generation/SmartVoicing.h"
#include "library/LibraryTestSupport.h"
#include "modules/FlightPath.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/UncertaintyDrive.h"

#include <cmath>
#include <map>

namespace
{
using tulvex::test::plainValue;

// The sound ideas as written down for the generator: name, attack and decay shares, modulation
// index, effect mix, reverb decay.
struct IdeaRow
{
    const char* name;
    float attack, decay, index, mix, reverb;
};
constexpr IdeaRow ideaRows[] {
    { "Plucked glass", 0.008f, 0.55f, 1.5f, 0.16f, 1.2f },  { "Warm pulse", 0.02f, 0.8f, 0.8f, 0.09f, 0.7f },
    { "Metallic motion", 0.004f, 0.35f, 3.0f, 0.2f, 2.0f }, { "Breathing texture", 0.3f, 1.8f, 1.8f, 0.3f, 4.0f },
    { "Dry mechanism", 0.002f, 0.24f, 2.4f, 0.04f, 0.4f },
};

// Linear search over the five rows. A name not in the table gives -1, which the callers assert
// against.
int ideaIndex (const juce::String& name)
{
    for (int i = 0; i < 5; ++i)
        if (name == ideaRows[i].name)
            return i;
    return -1;
}

// One of every module type the voicing has a rule for, and a noise source, with their clocks
// patched into the envelope: a Flight Path's B gate into channel 1, noise into channel 2 and a
// Pulsar into channel 3.
class SmartVoicing : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        buildRack();
    }

    void buildRack()
    {
        // buildRack replaces the whole processor, so knob changes and cables from an earlier pass
        // are discarded.
        processor = std::make_unique<TulvexProcessor>();
        auto& p = *processor;
        p.setRackSize (18);
        p.setRackModules ({ { "osc1", 0 },
                            { "atlA", 1 },
                            { "pdxA", 2 },
                            { "casA", 4 },
                            { "envA", 5 },
                            { "revA", 6 },
                            { "dlyA", 7 },
                            { "seq", 8 },
                            { "rotA", 10 },
                            { "penA", 12 },
                            { TulvexProcessor::souKey (0), 13 },
                            { "out", 14 } });
        p.graph.clearCables();
        const auto env = p.moduleIndexForKey ("envA");
        // Each clock output is cabled to its own trigger input, so each envelope channel can be
        // voiced from the rate of the clock that fires it.
        p.addCable ({ p.moduleIndexForKey ("seq"), tulvex::FlightPath::pulseB, env, tulvex::ThrusterArray::trig1, -1 });
        p.addCable ({ p.moduleIndexForKey (TulvexProcessor::souKey (0)), tulvex::UncertaintyDrive::whiteOut, env,
                      tulvex::ThrusterArray::trig2, -1 });
        p.addCable ({ p.moduleIndexForKey ("penA"), tulvex::Pulsar::tickOut, env, tulvex::ThrusterArray::trig3, -1 });

        setPlain ("seqB.rate", 4.0f);  // a quarter-second clock
        setPlain ("penA.rate", 2.0f);  // half a second
        setPlain ("casA1.mode", 2.0f); // low-pass-like modes with their own cutoffs
        setPlain ("casA2.mode", 3.0f);
        setPlain ("dlyA.sync", 0.0f);
        setPlain ("osc1.modfreq", 200.0f); // audio-rate modulation
        setPlain ("osc1.coarse", 220.0f);
        // All steps start at 0 V, so any nonzero step afterwards was written by the voicing.
        // setPlain does nothing for IDs that name no parameter.
        for (int s = 1; s <= 16; ++s)
            for (const auto* prefix : { "seqA", "seqB", "rotA" })
                setPlain (prefix + juce::String (".s") + juce::String (s), 0.0f);
        // At 120 BPM a beat is 0.5 s. Direction 1 is the one whose steps the full-amount test
        // checks.
        settings ({ { "soundDirection", 1 }, { "generationTempo", 120.0 }, { "soundScale", 11 } });
    }

    void TearDown() override
    {
        processor.reset();
        TemporaryHome::TearDown();
    }

    void setPlain (const juce::String& id, float value)
    {
        if (auto* parameter = processor->parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void settings (const juce::NamedValueSet& values)
    {
        for (const auto& value : values)
            processor->parameters.state.setProperty (value.name, value.value, nullptr);
    }

    float value (const juce::String& id) { return plainValue (*processor, id); }

    // The plain value a target lands on after the parameter's range mapping.
    float clamped (const juce::String& id, float target)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // Round-tripping through a clamped normalised value gives what the parameter can actually
        // hold. A target past the range end lands on that end.
        return parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (target)));
    }

    std::map<juce::String, float> normalised() { return tulvex::test::knobValues (*processor); }

    std::unique_ptr<TulvexProcessor> processor;
};

TEST_F (SmartVoicing, FullAmountReachesEveryTargetOfTheChosenIdea)
{
    for (int seed : { 1, 2, 3, 4, 5, 6, 7, 8 })
    {
        buildRack();
        processor->smartVoicing (seed, 1.0f, false, {});
        const auto name = processor->parameters.state["smartIdea"].toString();
        const auto idea = ideaIndex (name);
        ASSERT_GE (idea, 0) << seed << " \"" << name << "\"";
        const auto& row = ideaRows[idea];
        const auto where = juce::String (seed) + " " + name;
        constexpr float beat = 0.5f; // 120 BPM

        EXPECT_NEAR (value ("osc1.modindex"), row.index, 1e-3f) << where;
        const auto modFreq = value ("osc1.modfreq");
        bool ratio = false;
        for (auto r : { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f })
            ratio = ratio || std::abs (modFreq - 220.0f * r) < 0.05f;
        EXPECT_TRUE (ratio) << where << " osc mod freq " << modFreq;
        EXPECT_TRUE (value ("osc1.sym") >= 4.0f - 1e-3f && value ("osc1.sym") <= 6.0f + 1e-3f) << where;
        if (idea == 2)
        {
            EXPECT_NEAR (value ("osc1.timbre"), 6.0f, 1e-3f) << where;
        }

        // The paradox index is 0.35 of the idea's index, clamped to 0.2..2.2: an index of 3.0
        // gives 1.05, and 0.8 gives 0.28.
        EXPECT_NEAR (value ("pdxA.index"), juce::jlimit (0.2f, 2.2f, row.index * 0.35f), 1e-3f) << where;
        if (idea == 3)
            EXPECT_NEAR (value ("atlA.colour"), 4.8f, 1e-3f) << where;
        else
            EXPECT_TRUE (value ("atlA.colour") >= 2.0f - 1e-3f && value ("atlA.colour") <= 5.0f + 1e-3f) << where;

        // Cascade: a mode-2 filter sits at 220 Hz, a mode-3 second filter at 900 x 2 + 900 with no resonance.
        EXPECT_NEAR (value ("casA1.cutoff"), clamped ("casA1.cutoff", 220.0f), 0.5f) << where;
        // The second filter's target is 2700 Hz, checked within 2 Hz after clamping to the range.
        EXPECT_NEAR (value ("casA2.cutoff"), clamped ("casA2.cutoff", 2700.0f), 2.0f) << where;
        EXPECT_NEAR (value ("casA2.resonance"), 0.0f, 1e-3f) << where;
        EXPECT_NEAR (value ("casA1.resonance"), clamped ("casA1.resonance", idea == 2 ? 3.8f : 1.8f), 1e-3f) << where;

        EXPECT_NEAR (value ("revA.mix"), clamped ("revA.mix", row.mix), 1e-3f) << where;
        EXPECT_NEAR (value ("revA.decay"), clamped ("revA.decay", row.reverb), 1e-2f) << where;
        EXPECT_NEAR (value ("revA.damp"), clamped ("revA.damp", idea == 2 ? 5500.0f : 2800.0f), 1.0f) << where;
        EXPECT_NEAR (value ("dlyA.mix"), clamped ("dlyA.mix", row.mix), 1e-3f) << where;
        EXPECT_NEAR (value ("dlyA.fb"), clamped ("dlyA.fb", idea == 3 ? 0.42f : 0.23f), 1e-3f) << where;
        // Delay times follow the beat: 0.75 x 0.5 = 0.375 s for timeA and one beat, 0.5 s, for
        // timeB.
        EXPECT_NEAR (value ("dlyA.timeA"), 0.75f * beat, 1e-3f) << where;
        EXPECT_NEAR (value ("dlyA.timeB"), beat, 1e-3f) << where;

        // Envelopes follow the clock that fires them: a 4 Hz sequencer lane, a 2 Hz Pulsar; noise
        // is no clock.
        EXPECT_NEAR (value ("envA1.attack"), clamped ("envA1.attack", juce::jlimit (0.0005f, 0.5f, 0.25f * row.attack)),
                     1e-4f)
            << where;
        // The 4 Hz lane gives a 0.25 s period. For Plucked glass, attack is 0.25 x 0.008 = 0.002 s
        // and decay is 0.25 x 0.55 = 0.1375 s, each within its limits.
        EXPECT_NEAR (value ("envA1.decay"), clamped ("envA1.decay", juce::jlimit (0.025f, 4.0f, 0.25f * row.decay)),
                     1e-3f)
            << where;
        // The 2 Hz Pulsar gives a 0.5 s period, so decay is half the idea's share; for Breathing
        // texture, 0.5 x 1.8 = 0.9 s.
        EXPECT_NEAR (value ("envA3.decay"), clamped ("envA3.decay", juce::jlimit (0.025f, 4.0f, 0.5f * row.decay)),
                     1e-3f)
            << where;
        // A fresh processor supplies the defaults that channel 2, fired by noise, must keep.
        TulvexProcessor untouched;
        EXPECT_EQ (value ("envA2.attack"), plainValue (untouched, "envA2.attack")) << where;
        EXPECT_EQ (value ("envA2.decay"), plainValue (untouched, "envA2.decay")) << where;

        // Melodic: every step is a degree of the major scale in the second of three octaves
        // (0..10 V), and the figure starts on the root in both lanes and the Orbit.
        constexpr int n = 7;
        for (const auto* prefix : { "seqA", "seqB", "rotA" })
            for (int s = 1; s <= (juce::String (prefix) == "rotA" ? 12 : 16); ++s)
            {
                const auto v = value (prefix + juce::String (".s") + juce::String (s));
                // Steps span 0..10 V over three octaves of seven degrees, so v x 21 / 10 counts
                // degrees. After subtracting 0.25, each must be a whole degree from 7 to 14 within
                // 0.02. The root, degree 7, sits at (7 + 0.25) x 10 / 21 ≈ 3.45 V.
                const auto degree = v * 3.0f * n / 10.0f - 0.25f;
                EXPECT_NEAR (degree, std::round (degree), 0.02f) << where << " " << prefix << s;
                EXPECT_TRUE (std::round (degree) >= n && std::round (degree) <= 2 * n) << where << " " << prefix << s;
                // Steps 1 and 5 must sit on the root.
                if (s == 1 || s == 5)
                {
                    EXPECT_NEAR (degree, (float) n, 0.02f) << where << " " << prefix << s;
                }
            }
    }
}

TEST_F (SmartVoicing, PartAmountsMoveEachKnobThatShareOfTheWay)
{
    // The starting state is saved so the half-amount run begins from exactly the same knobs.
    const auto start = processor->createStateXml();
    const auto before = normalised();
    processor->smartVoicing (77, 1.0f, false, {});
    const auto full = normalised();

    ASSERT_TRUE (processor->restoreStateXml (*start));
    processor->smartVoicing (77, 0.5f, false, {});
    const auto half = normalised();

    int moved = 0;
    for (const auto& [id, target] : full)
    {
        if (id.contains (".s") && (id.startsWith ("seq") || id.startsWith ("rot")))
            continue; // steps are set, not blended
        // Each knob must cover half the full run's distance in normalised units; a knob that went
        // from 0.2 to 0.6 must land on 0.4.
        EXPECT_NEAR (half.at (id), before.at (id) + (target - before.at (id)) * 0.5f, 1e-4f) << id;
        moved += target != before.at (id) ? 1 : 0;
    }
    // More than 25 knobs must differ after the full run, so the blend check cannot pass with
    // nothing moving.
    EXPECT_GT (moved, 25);
}

TEST_F (SmartVoicing, StepsChangeOnlyInMelodicDirectionsAndByShare)
{
    // Counts steps that are no longer 0 V, over 16 steps in each lane and only the first 12 on
    // rotA: 16 + 16 + 12 = 44.
    const auto stepsChanged = [&] {
        int changed = 0;
        for (int s = 1; s <= 16; ++s)
            for (const auto* prefix : { "seqA", "seqB", "rotA" })
                if ((juce::String (prefix) != "rotA" || s <= 12)
                    && value (prefix + juce::String (".s") + juce::String (s)) != 0.0f)
                    ++changed;
        return changed;
    };

    // Directions 0 and 2 must leave every step at 0 V, even at full amount.
    for (int direction : { 0, 2 })
    {
        buildRack();
        settings ({ { "soundDirection", direction } });
        processor->smartVoicing (5, 1.0f, false, {});
        EXPECT_EQ (stepsChanged(), 0) << direction;
    }

    // 44 steps per call; a quarter of them over twenty seeds.
    int changed = 0;
    for (int seed = 0; seed < 20; ++seed)
    {
        buildRack();
        settings ({ { "soundDirection", 3 } });
        processor->smartVoicing (seed, 0.25f, false, {});
        changed += stepsChanged();
    }
    // At amount 0.25, 20 seeds x 44 steps = 880 steps should show about 220 changes; the 0.06
    // tolerance allows roughly 167 to 273.
    EXPECT_NEAR (changed / (20.0 * 44.0), 0.25, 0.06);
}

TEST_F (SmartVoicing, TempoIsReadAsAClampedClock)
{
    struct Case
    {
        double stored;
        float bpm;
    };
    // A stored 0 gives 100 BPM, 30 rises to 40 and 300 falls to 220, so the clock stays within
    // 40..220.
    for (const auto& c : { Case { 0.0, 100.0f }, Case { 30.0, 40.0f }, Case { 300.0, 220.0f }, Case { 90.0, 90.0f } })
    {
        buildRack();
        settings ({ { "generationTempo", c.stored } });
        processor->smartVoicing (3, 1.0f, false, {});
        // timeB is one beat and timeA three quarters of one. At 40 BPM that is 1.5 s and 1.125 s
        // before the range clamp.
        EXPECT_NEAR (value ("dlyA.timeB"), clamped ("dlyA.timeB", 60.0f / c.bpm), 1e-3f) << c.stored;
        EXPECT_NEAR (value ("dlyA.timeA"), clamped ("dlyA.timeA", 45.0f / c.bpm), 1e-3f) << c.stored;
    }
}

TEST_F (SmartVoicing, SkipSetZeroAmountAndReknobLeaveWhatTheyMust)
{
    // A skipped float knob keeps its value while its neighbours move.
    const auto before = value ("revA.decay");
    processor->smartVoicing (9, 1.0f, false, { "revA.decay" });
    // Exact equality is required, so the skipped knob may not even be rewritten with a rounded
    // value.
    EXPECT_EQ (value ("revA.decay"), before);
    EXPECT_GE (ideaIndex (processor->parameters.state["smartIdea"].toString()), 0);

    // Amount 0 only removes the idea.
    const auto state = normalised();
    // Amount 0 removes the smartIdea property and leaves every normalised knob value as it was.
    processor->smartVoicing (9, 0.0f, false, {});
    EXPECT_FALSE (processor->parameters.state.hasProperty ("smartIdea"));
    EXPECT_EQ (normalised(), state);
    // A negative amount also leaves the knobs as they were.
    processor->smartVoicing (9, -1.0f, false, {});
    EXPECT_EQ (normalised(), state);

    // Reknob leaves envelopes to their clocks; with an arrangement it keeps steps and idea too.
    buildRack();
    settings ({ { "smartArrangement", true }, { "smartIdea", "kept" } });
    const auto envelope = value ("envA1.attack");
    // Passing true as the third argument selects the reknob run.
    processor->smartVoicing (9, 1.0f, true, {});
    EXPECT_EQ (value ("envA1.attack"), envelope);
    EXPECT_EQ (value ("seqA.s1"), 0.0f);
    EXPECT_EQ (processor->parameters.state["smartIdea"].toString(), "kept");
    // revA.mix must still differ from a fresh processor's default, so reknob does move knobs other
    // than envelopes. The temporary processor lives until the end of this statement.
    EXPECT_NE (value ("revA.mix"), plainValue (*std::make_unique<TulvexProcessor>(), "revA.mix"));
}

} // namespace
