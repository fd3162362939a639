/*
 * Tests voiceAtlases, the pass that decides how an Atlas voice is triggered, which model it plays
 * and how its envelope and gate are set. The fixture builds a five-module rack and clears every
 * cable, so each case patches only what it needs. It also fills a RepatchRun with one Atlas voice.
 * The pass writes the envelope and gate prefixes it finds into that run, and changes model,
 * envelope and gate parameters and trigger cables on the processor. The last test instead
 * repatches whole generated racks over many seeds and checks how Pulsars clock an
 * UncertaintyDrive.
 */
#include "engine/TulvexProcessor.h"
#include "generation/AtlasPass.h"
#include "generation/RepatchTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "modules/Atlas.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/UncertaintyDrive.h"

namespace
{
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;

// The models these tests treat as percussive are 28 and 32 through 36.
bool percussive (int model)
{
    return model == 28 || (model >= 32 && model <= 36);
}

// An Atlas voice on its own chain into the Bridge; the cases add a gate, an envelope and clocks.
class AtlasPass : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        processor = std::make_unique<TulvexProcessor>();
        auto& p = *processor;
        // Sets the rack, then removes every cable, so only the cables each test adds exist.
        p.setRackModules ({ { "seq", 0 }, { "atlA", 2 }, { "lpgA", 3 }, { "envA", 4 }, { "out", 5 } });
        p.graph.clearCables();
        // Module indexes are looked up after the rack is set, from the keys just placed.
        atlas = p.moduleIndexForKey ("atlA");
        gate = p.moduleIndexForKey ("lpgA");
        env = p.moduleIndexForKey ("envA");
        seq = p.moduleIndexForKey ("seq");
        // A fixed seed makes the pass's choices repeat from run to run.
        run.seed = 4242;
        run.voices.push_back ({ "atl", atlas, tulvex::Atlas::out, tulvex::Atlas::pitchIn, -1 });
        // voiceDesign gets one entry to match the single voice, null here.
        run.voiceDesign.push_back (nullptr);
    }

    void TearDown() override
    {
        processor.reset();
        TemporaryHome::TearDown();
    }

    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // Converts the plain value to its normalised position before writing. For example, model
        // 34 is stored as the 0..1 value the parameter's range gives it.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Atlas -> gate channel 1 -> Bridge, the envelope's first channel opening the gate.
    void patchGatedChain()
    {
        processor->addCable ({ atlas, tulvex::Atlas::out, gate, tulvex::IrisGate::in1, -1 });
        processor->addCable ({ env, tulvex::ThrusterArray::env1, gate, tulvex::IrisGate::cv1, -1 });
        processor->addCable ({ gate, 0, processor->moduleIndexForKey ("out"), 0, -1 });
    }

    // Collects every cable that ends at the Atlas trigger input, read from a copy of the
    // processor's cable list.
    std::vector<tulvex::Cable> triggers()
    {
        std::vector<tulvex::Cable> found;
        for (const auto& cable : processor->copyCables())
            if (cable.dstModule == atlas && cable.dstPort == tulvex::Atlas::triggerIn)
                found.push_back (cable);
        return found;
    }

    // The plain model value, cut to an int for comparison.
    int model() { return (int) plainValue (*processor, "atlA.model"); }

    std::unique_ptr<TulvexProcessor> processor;
    tulvex::RepatchRun run;
    int atlas = -1, gate = -1, env = -1, seq = -1;
};

TEST_F (AtlasPass, AnUntriggeredAtlasDropsItsOldTriggerAndNeverStaysPercussive)
{
    processor->addCable ({ atlas, tulvex::Atlas::out, processor->moduleIndexForKey ("out"), 0, -1 });
    processor->addCable ({ seq, tulvex::FlightPath::pulseA, atlas, tulvex::Atlas::triggerIn, -1 });

    // RANDOM keeps a sounding model and turns a percussive one into a sounding one.
    setPlain ("atlA.model", 34.0f);
    // Model 34 with a sequencer trigger: the plain pass removes the trigger cable and moves the
    // model to 24.
    tulvex::voiceAtlases (run, *processor);
    EXPECT_TRUE (triggers().empty());
    EXPECT_EQ (model(), 24);

    // REPATCH chooses among the models that sound without a trigger, never the current one.
    run.repatchMode = true;
    // Thirty seeds, each starting again from model 6. Every result must be a model that is not
    // percussive, not 6, and has fm at 0.
    for (int seed = 0; seed < 30; ++seed)
    {
        setPlain ("atlA.model", 6.0f);
        run.seed = seed;
        tulvex::voiceAtlases (run, *processor);
        EXPECT_FALSE (percussive (model())) << seed << " " << model();
        EXPECT_NE (model(), 6) << seed;
        EXPECT_EQ (plainValue (*processor, "atlA.fm"), 0.0f);
    }
}

TEST_F (AtlasPass, AnAtlasBehindAGateTakesItsEnvelopesTriggerAndAPercussiveAttack)
{
    patchGatedChain();
    processor->addCable ({ seq, tulvex::FlightPath::pulseA, env, tulvex::ThrusterArray::trig1, -1 });
    setPlain ("atlA.model", 33.0f);
    setPlain ("envA1.mode", 2.0f);
    setPlain ("envA1.attack", 0.5f);

    // The envelope behind the gate has its own trigger. The pass must find the envelope through
    // the gate and pass that trigger on to the Atlas.
    tulvex::voiceAtlases (run, *processor);

    // The chain's envelope is found through the gate and remembered.
    ASSERT_EQ (run.envPrefixes.size(), 1u);
    EXPECT_EQ (run.envPrefixes[0].prefix, "envA1");
    ASSERT_EQ (run.lpgPrefixes.size(), 1u);
    EXPECT_EQ (run.lpgPrefixes[0].prefix, "lpgA1");

    const auto found = triggers();
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].srcModule, seq);
    EXPECT_EQ (found[0].srcPort, tulvex::FlightPath::pulseA);
    EXPECT_EQ (model(), 33);
    // Mode 0 and an attack of at most 0.002 are the percussive settings the pass writes.
    EXPECT_EQ (plainValue (*processor, "envA1.mode"), 0.0f);
    EXPECT_LE (plainValue (*processor, "envA1.attack"), 0.002f + 1e-6f);
}

TEST_F (AtlasPass, ACyclingEnvelopeWithoutATriggerFiresTheAtlasItself)
{
    patchGatedChain();
    // Prefixes filled in as if an earlier step had found them. The envelope cycles in mode 2 and
    // has no trigger input.
    run.envPrefixes.push_back ({ 0, "envA1", env, 0 });
    run.lpgPrefixes.push_back ({ 0, "lpgA1", gate, 0 });
    setPlain ("atlA.model", 35.0f);
    setPlain ("envA1.mode", 2.0f);

    // With no outside trigger, the envelope's own output is cabled to the Atlas trigger.
    tulvex::voiceAtlases (run, *processor);
    const auto found = triggers();
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0].srcModule, env);
    EXPECT_EQ (found[0].srcPort, tulvex::ThrusterArray::env1);
    // Its own output is no outside trigger: the envelope keeps cycling.
    EXPECT_EQ (plainValue (*processor, "envA1.mode"), 2.0f);
    EXPECT_EQ (model(), 35);
}

TEST_F (AtlasPass, RepatchVoicesTheEnvelopeForTheNewModel)
{
    patchGatedChain();
    processor->addCable ({ seq, tulvex::FlightPath::pulseA, env, tulvex::ThrusterArray::trig1, -1 });
    run.repatchMode = true;
    run.direction = 1;
    run.musical = run.melodicDir = true;
    // The run asks for a melodic repatch in the warm palette, which limits the models that may be
    // chosen.
    run.palette = 0; // a single voice in a warm palette keeps the longer of the two attacks

    for (int seed = 0; seed < 20; ++seed)
    {
        // Parameters and prefix lists are reset for each seed, so every run starts alike and the
        // prefixes are found again.
        setPlain ("envA1.attack", 0.2f);
        setPlain ("envA1.decay", 0.1f);
        setPlain ("lpgA1.mode", 1.0f);
        run.seed = seed;
        run.envPrefixes.clear();
        run.lpgPrefixes.clear();
        tulvex::voiceAtlases (run, *processor);
        const auto m = model();
        const std::set<int> warm { 9, 10, 11, 12, 14, 24, 29, 30, 31, 38, 39, 40 };
        EXPECT_TRUE (warm.count (m) > 0) << seed << " " << m;
        EXPECT_GE (plainValue (*processor, "envA1.decay"), 0.45f - 1e-4f) << seed; // the shortest warm decay
        EXPECT_EQ (plainValue (*processor, "lpgA1.mode"), 0.0f) << seed;
        EXPECT_EQ (plainValue (*processor, "envA1.mode"), 0.0f) << seed;
        // The attack stays at 0.2, the longer of the two attacks.
        EXPECT_NEAR (plainValue (*processor, "envA1.attack"), 0.2f, 1e-4f) << seed << " " << m;
        EXPECT_EQ (triggers().size(), 1u) << seed;
    }
}

// Rhythmic patches whose rack holds Pulsars and an UncertaintyDrive: one drive's randoms step
// with a Pulsar and its slow randoms follow the tempo.
TEST (PulsarDrivenUncertainty, TheDriveStepsWithAPulsarAtTheTempo)
{
    // found counts seeds whose rack holds both a drive and a Pulsar. It stops at six, within sixty
    // tries.
    int found = 0;
    for (int i = 0; i < 60 && found < 6; ++i)
    {
        auto processor = makeGenerator ({ { "soundDirection", 2 }, { "randSizeMin", 18 }, { "randSizeMax", 24 } });
        // Seeds are spaced 7919 apart.
        const auto seed = 1000 + i * 7919;
        processor->repatch (seed, false);
        auto& p = *processor;
        juce::StringArray drives, pulsars;
        for (const auto& key : p.getRackModuleKeys())
        {
            // Keys starting with "sou" are taken as drives, and keys starting with "pen" as
            // Pulsars.
            if (key.startsWith ("sou"))
                drives.add (key);
            if (key.startsWith ("pen"))
                pulsars.add (key);
        }
        if (drives.isEmpty() || pulsars.isEmpty())
            continue;
        ++found;

        // True when a cable joins exactly this source port to this destination port.
        const auto has = [&] (const juce::String& src, int srcPort, const juce::String& dst, int dstPort) {
            for (const auto& c : p.copyCables())
                if (c.srcModule == p.moduleIndexForKey (src) && c.srcPort == srcPort
                    && c.dstModule == p.moduleIndexForKey (dst) && c.dstPort == dstPort)
                    return true;
            return false;
        };
        // Beats per second from the tempo. For example, 120 BPM gives 2, so rate1 is expected near
        // 0.5 Hz and rate2 near 1 Hz.
        const auto bps = (float) (double) p.parameters.state["generationTempo"] / 60.0f;
        int clocked = 0;
        for (const auto& drive : drives)
        {
            bool steps = false, second = false;
            for (const auto& pulsar : pulsars)
            {
                // A drive steps when one Pulsar feeds both divA into qrvPulseIn and tock into
                // srvPulse1In. It has its second clock when any Pulsar feeds divB into
                // srvPulse2In.
                steps = steps
                        || (has (pulsar, tulvex::Pulsar::divAOut, drive, tulvex::UncertaintyDrive::qrvPulseIn)
                            && has (pulsar, tulvex::Pulsar::tockOut, drive, tulvex::UncertaintyDrive::srvPulse1In));
                second = second || has (pulsar, tulvex::Pulsar::divBOut, drive, tulvex::UncertaintyDrive::srvPulse2In);
            }
            if (! steps || ! second)
                continue;
            ++clocked;
            EXPECT_NEAR (plainValue (p, drive + ".rate1"), 0.25f * bps, 0.01f) << seed;
            EXPECT_NEAR (plainValue (p, drive + ".rate2"), 0.5f * bps, 0.01f) << seed;
            const auto n = plainValue (p, drive + ".n");
            EXPECT_TRUE (n >= 2.0f && n <= 4.0f) << seed << " " << n;
            EXPECT_TRUE (plainValue (p, drive + ".skew") >= 8.0f - 1e-3f) << seed;
        }
        // Every qualifying seed must give at least one drive clocked both ways.
        EXPECT_GE (clocked, 1) << seed;
        EXPECT_TRUE (p.parameters.state["smartIdea"].toString().contains (" + Uncertainty")) << seed;
    }
    // At least three of the tried seeds must produce racks with both module kinds.
    EXPECT_GE (found, 3);
}

} // namespace
