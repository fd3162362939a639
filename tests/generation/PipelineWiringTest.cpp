#include "generation/MusicTables.h"
#include "generation/PercussionVoice.h"
#include "generation/RepatchTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "modules/IrisGate.h"
#include "modules/ThrusterArray.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>

// Wiring a whole generation gives, driven through repatch on a processor and checked against
// the rules a generation follows: the Repatch re-pack and its fallback, a lone voice's envelope,
// the Orbit's step count, the guard that keeps a module threaded into the audio path from
// feeding itself, and the rhythmic voices' Bridge inputs and effect sends.
namespace
{
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;

int wideSeed (int i)
{
    return (int) ((uint32_t) i * 2891336453u + 1013904223u);
}

class PipelineWiring : public tulvex::test::TemporaryHome
{
};

void setRack (TulvexProcessor& processor, int size, const juce::String& modules)
{
    processor.setRackSize (size);
    processor.ensureCabinet();
    processor.parameters.state.getChildWithName ("CABINET").setProperty ("modules", modules, nullptr);
}

juce::String rackText (TulvexProcessor& processor)
{
    juce::StringArray items;
    for (const auto& entry : processor.getRackEntries())
        items.add (entry.key + "@" + juce::String (entry.slot));
    return items.joinIntoString (",");
}

// First fit from space 0, a module never crossing a row of six: the slots an order packs to, or
// an empty list when one finds no place.
std::vector<int> firstFit (TulvexProcessor& processor, const juce::StringArray& keys, int size)
{
    std::vector<bool> used ((size_t) size, false);
    std::vector<int> slots;
    for (const auto& key : keys)
    {
        const auto w = processor.moduleWidth (key);
        int found = -1;
        for (int s = 0; s + w <= size && found < 0; ++s)
        {
            auto free = s % 6 + w <= 6;
            for (int i = s; i < s + w; ++i)
                free = free && ! used[(size_t) i];
            if (free)
                found = s;
        }
        if (found < 0)
            return {};
        for (int i = found; i < found + w; ++i)
            used[(size_t) i] = true;
        slots.push_back (found);
    }
    return slots;
}

TEST_F (PipelineWiring, RepatchRepacksARackOnlyWhenEveryModuleFindsAPlace)
{
    {
        TulvexProcessor probe;
        for (const auto* key : { "rtrA", "rtrB", "loopA" })
            ASSERT_EQ (probe.moduleWidth (key), 2) << key;
        for (const auto* key : { "envA", "out" })
            ASSERT_EQ (probe.moduleWidth (key), 1) << key;
    }

    // Seven spaces: a full row of three two-space modules and one space in the second row.
    // Signal-flow order is fixed: it either packs (the one-space module sorts last) or leaves a
    // module without a place (it sorts first, so the third two-space module would cross into a
    // row of one space) and the rack keeps its order.
    struct Case
    {
        const char* rack;
        const char* expected;
    };
    const Case flowCases[] {
        { "rtrA@0,loopA@2,rtrB@4,out@6", "loopA@0,rtrA@2,rtrB@4,out@6" },
        { "rtrA@0,loopA@2,rtrB@4,envA@6", "rtrA@0,loopA@2,rtrB@4,envA@6" },
    };
    for (const auto& c : flowCases)
    {
        auto processor = makeGenerator ({ { "soundDirection", 0 }, { "rpReorder", true }, { "rpFlowOrder", true } });
        setRack (*processor, 7, c.rack);
        processor->repatch (wideSeed (1), true);
        EXPECT_EQ (rackText (*processor), c.expected) << c.rack;
        EXPECT_EQ (processor->getRackSize(), 7);
    }

    // Shuffled: a re-pack succeeds only for orders that place the one-space module last. Every
    // result is the old rack or the first-fit packing of an order that fits.
    const juce::String old ("rtrA@0,loopA@2,rtrB@4,envA@6");
    int kept = 0, repacked = 0;
    for (int i = 0; i < 40; ++i)
    {
        auto processor = makeGenerator ({ { "soundDirection", i % 4 }, { "rpReorder", true } });
        setRack (*processor, 7, old);
        processor->repatch (wideSeed (i), true);
        const auto entries = processor->getRackEntries();
        const auto text = rackText (*processor);
        ASSERT_EQ (entries.size(), 4u) << text;
        if (text == old)
        {
            ++kept;
            continue;
        }
        ++repacked;
        juce::StringArray keys;
        for (const auto& entry : entries)
            keys.add (entry.key);
        EXPECT_EQ (keys[3], "envA") << text;
        const auto slots = firstFit (*processor, keys, 7);
        ASSERT_EQ (slots.size(), 4u) << text;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ (entries[k].slot, slots[k]) << text;
    }
    // Three orders in four leave a module without a place.
    EXPECT_GE (kept, 20);
    EXPECT_GE (repacked, 3);
}

TEST_F (PipelineWiring, ALoneMelodicVoiceTakesThePaletteAttackNotTheFirstVoiceAttack)
{
    // j = 1 for a lone voice; with more voices chain 0 takes 0.008 s, chain 1 the palette attack
    // and later chains 1.8 times it plus 0.1 s.
    struct Case
    {
        const char* rack;
        int voices;
    };
    const Case cases[] {
        { "osc1@0,rotA@1,envA@3,lpgA@4,out@5", 1 },
        { "osc1@0,osc2@1,rotA@2,envA@4,lpgA@5,out@6", 2 },
        { "osc1@0,osc2@1,osc3@6,rotA@2,envA@4,lpgA@5,out@7", 3 },
    };
    for (const auto& c : cases)
        for (const auto paletteIndex : { 0, 3, 11 })
        {
            const auto& pal = tulvex::palette (paletteIndex);
            ASSERT_NE (pal.attack, 0.008f); // the palettes chosen tell the two apart
            auto processor = makeGenerator ({ { "soundDirection", 1 }, { "soundPalette", paletteIndex } });
            setRack (*processor, 12, c.rack);
            processor->repatch (wideSeed (paletteIndex + 3), true);
            const auto where = juce::String (c.rack) + " palette " + juce::String (paletteIndex);

            std::vector<float> expected;
            for (int k = 0; k < c.voices; ++k)
            {
                const auto j = c.voices == 1 ? 1 : k;
                expected.push_back (j == 0 ? 0.008f : j == 1 ? pal.attack : pal.attack * 1.8f + 0.1f);
            }
            std::sort (expected.begin(), expected.end());

            // The envelope channels that open the gate channels, read off the cables.
            std::vector<float> attacks;
            const auto bps = (double) processor->parameters.state["generationTempo"] / 60.0;
            for (const auto& cable : processor->copyCables())
            {
                const auto source = processor->moduleKeyForIndex (cable.srcModule);
                if (! source.startsWith ("env") || ! processor->moduleKeyForIndex (cable.dstModule).startsWith ("lpg")
                    || cable.dstPort < tulvex::IrisGate::cv1)
                    continue;
                const auto prefix = source + juce::String (cable.srcPort - tulvex::ThrusterArray::env1 + 1);
                attacks.push_back (plainValue (*processor, prefix + ".attack"));
                EXPECT_FLOAT_EQ (plainValue (*processor, prefix + ".mode"), 1.0f) << where;
                if (c.voices == 1)
                {
                    EXPECT_NEAR (plainValue (*processor, prefix + ".decay"), pal.decayBeats / bps, 1.0e-3 / bps)
                        << where;
                }
            }
            std::sort (attacks.begin(), attacks.end());
            ASSERT_EQ (attacks.size(), expected.size()) << where;
            for (size_t k = 0; k < attacks.size(); ++k)
                EXPECT_NEAR (attacks[k], expected[k], 1.0e-3f * expected[k]) << where << " chain " << k;
        }
}

TEST_F (PipelineWiring, AnOrbitPlaysAtMostTwelveStepsSoItTakesEightForLongerPatterns)
{
    // Melodic: the first pitch source takes the palette's first step count, the second (the
    // bass) its second count, a third four steps; an Orbit asked for more than 12 takes 8. Each
    // lane runs its steps over the palette's cycle.
    const auto orbitSteps = [] (int s) { return s > 12 ? 8 : s; };
    struct Case
    {
        const char* rack;
        std::vector<juce::String> lanes; // in pitch-source order; orbits listed as "rot"
    };
    const Case cases[] {
        { "rotA@0,rotB@2,osc1@4,out@5", { "rot", "rot" } },
        { "seq@0,rotA@2,osc1@4,out@5", { "seqA", "seqB", "rot" } },
    };
    for (const auto& c : cases)
        for (int paletteIndex = 0; paletteIndex < tulvex::paletteCount; ++paletteIndex)
        {
            const auto& pal = tulvex::palette (paletteIndex);
            auto processor = makeGenerator ({ { "soundDirection", 1 }, { "soundPalette", paletteIndex } });
            setRack (*processor, 6, c.rack);
            processor->repatch (wideSeed (paletteIndex), true);
            const auto where = juce::String (c.rack) + " palette " + pal.name;
            const auto bps = (float) (double) processor->parameters.state["generationTempo"] / 60.0f;

            // Expected (steps, rate) per lane kind; which Orbit comes first is the run's choice.
            std::multiset<int> expectedOrbit, seenOrbit;
            for (size_t i = 0; i < c.lanes.size(); ++i)
            {
                const auto bass = i == 1;
                auto s = bass ? pal.secondSteps : (i > 0 ? 4 : pal.firstSteps);
                if (c.lanes[i] == "rot")
                {
                    s = orbitSteps (s);
                    expectedOrbit.insert (s);
                    continue;
                }
                const auto prefix = "seq" + c.lanes[i].getLastCharacters (1);
                EXPECT_FLOAT_EQ (plainValue (*processor, prefix + ".steps"), (float) s) << where << " " << prefix;
                EXPECT_NEAR (plainValue (*processor, prefix + ".rate"), bps * (float) s / (float) pal.cycleBeats,
                             1.0e-3f)
                    << where << " " << prefix;
            }
            for (const auto* orbit : { "rotA", "rotB" })
            {
                if (! juce::String (c.rack).contains (juce::String (orbit) + "@"))
                    continue;
                const auto steps = (int) plainValue (*processor, juce::String (orbit) + ".steps");
                seenOrbit.insert (steps);
                EXPECT_LE (steps, 12) << where << " " << orbit;
                EXPECT_NEAR (plainValue (*processor, juce::String (orbit) + ".rate"),
                             bps * (float) steps / (float) pal.cycleBeats, 1.0e-3f)
                    << where << " " << orbit;
            }
            EXPECT_EQ (seenOrbit, expectedOrbit) << where;
        }
}

// Audio cables only (from an audio output): a cycle among them is a module feeding itself.
bool audioLoop (TulvexProcessor& processor, juce::String& where)
{
    std::map<int, std::vector<int>> next;
    for (const auto& c : processor.copyCables())
        if (processor.graph.getModule (c.srcModule)->outputs[(size_t) c.srcPort].kind == tulvex::PortKind::audio)
            next[c.srcModule].push_back (c.dstModule);

    std::map<int, int> state; // 1 on the path, 2 done
    std::function<bool (int)> visit = [&] (int m) {
        state[m] = 1;
        for (auto n : next[m])
        {
            if (state[n] == 1)
            {
                where = processor.moduleKeyForIndex (n) + " from " + processor.moduleKeyForIndex (m);
                return true;
            }
            if (state[n] == 0 && visit (n))
                return true;
        }
        state[m] = 2;
        return false;
    };
    for (const auto& [m, targets] : next)
        if (state[m] == 0 && visit (m))
            return true;
    return false;
}

TEST_F (PipelineWiring, AModuleThreadedIntoTheAudioPathNeverFeedsItself)
{
    // Explore racks are full of modules no chain uses: the patcher threads each of them into
    // the audio path behind a module that it cannot reach.
    for (int i = 0; i < 80; ++i)
    {
        const auto seed = wideSeed (i + 500);
        auto processor = makeGenerator ({ { "soundDirection", 0 }, { "randSizeMin", 16 }, { "randSizeMax", 24 } });
        processor->repatch (seed, false);
        juce::String loop;
        EXPECT_FALSE (audioLoop (*processor, loop)) << "seed " << seed << ": " << loop;
    }
}

// Where a voice's chain ends: follows the voice output through the gate or filter channel and
// the cascade side it takes, to the Bridge input it reaches; -1 when the path is not one clear
// line (a module the patcher threaded in may share a voice output).
struct ChainEnd
{
    int bridgeInput = -1;
    tulvex::Cable last {}; // the cable into the Bridge: its source is the chain's tail
};

ChainEnd followChain (TulvexProcessor& processor, const std::vector<tulvex::Cable>& cables, int module, int port)
{
    for (int hop = 0; hop < 4; ++hop)
    {
        std::vector<tulvex::Cable> onward;
        for (const auto& c : cables)
        {
            if (c.srcModule != module || c.srcPort != port)
                continue;
            const auto into = processor.moduleKeyForIndex (c.dstModule);
            const auto passes = (into.startsWith ("lpg") && c.dstPort < 4) || (into.startsWith ("flt") && c.dstPort < 3)
                                || (into.startsWith ("cas") && c.dstPort < 2) || into == "out";
            if (passes)
                onward.push_back (c);
        }
        // Several ways on: keep the one that is a chain step (a gate channel opened by an envelope).
        if (onward.size() > 1)
        {
            std::vector<tulvex::Cable> gated;
            for (const auto& c : onward)
                for (const auto& cv : cables)
                    if (c.dstModule == cv.dstModule && processor.moduleKeyForIndex (c.dstModule).startsWith ("lpg")
                        && cv.dstPort == c.dstPort + 4 && processor.moduleKeyForIndex (cv.srcModule).startsWith ("env"))
                        gated.push_back (c);
            onward = gated;
        }
        if (onward.size() != 1)
            return {};
        const auto& step = onward.front();
        if (processor.moduleKeyForIndex (step.dstModule) == "out")
            return { step.dstPort, step };
        module = step.dstModule;
        port = step.dstPort; // every channel leaves by the output numbered like its input
    }
    return {};
}

TEST_F (PipelineWiring, RhythmicDrumVoicesReachTheBridgeByRoleAndSendTheirEffects)
{
    // Rhythmic chain k carries the scene's design k mod 3, the noise voice (last) the brush; a
    // chain goes to Bridge input 1, 2 or 3 by its voice's role (low, mid, high). The effects take
    // the first chain of role 1 (else the first not of role 0) on their left input, chain 2 on
    // their right (with three or more chains), and return on Bridge inputs 3 and 4.
    int checked = 0, sent = 0;
    for (int i = 0; i < 60; ++i)
    {
        const auto seed = wideSeed (i + 3000);
        auto processor = makeGenerator ({ { "soundDirection", 2 } });
        processor->repatch (seed, false);
        auto& p = *processor;
        const auto where = "seed " + juce::String (seed);
        // Rhythmic draws a rhythm scene, named first in the summary line; its three designs take
        // the chains in turn.
        const auto sceneName = p.parameters.state["smartIdea"].toString().upToFirstOccurrenceOf (" / ", false, false);
        int scene = -1;
        for (int k = 0; k < tulvex::rhythmSceneCount; ++k)
            scene = sceneName == tulvex::rhythmScene (k).name ? k : scene;
        ASSERT_GE (scene, 0) << where << " " << sceneName;

        const auto cables = p.copyCables();
        int oscillators = 0, envs = 0, gates = 0;
        juce::StringArray drives, effects;
        std::vector<std::pair<int, int>> voiceOutputs; // (module, output) of each voice
        for (const auto& key : p.getRackModuleKeys())
        {
            const auto m = p.moduleIndexForKey (key);
            for (const auto* type : { "osc", "tws", "atl", "pdx" })
                if (key.startsWith (type))
                {
                    ++oscillators;
                    for (int o = 0; o < (int) p.graph.getModule (m)->outputs.size(); ++o)
                        if (p.graph.getModule (m)->outputs[(size_t) o].kind == tulvex::PortKind::audio)
                            voiceOutputs.push_back ({ m, o });
                }
            envs += key.startsWith ("env") ? 1 : 0;
            gates += key.startsWith ("lpg") ? 1 : 0;
            if (key.startsWith ("sou"))
                drives.add (key);
            if (key.startsWith ("dly") || key.startsWith ("rev"))
                effects.add (key);
        }
        const auto noise = ! drives.isEmpty() && oscillators >= 2 && oscillators < 4 * envs && oscillators < 4 * gates;
        if (noise)
            for (const auto& drive : drives)
                for (const auto o : { 0, 1 })
                    voiceOutputs.push_back ({ p.moduleIndexForKey (drive), o });
        const auto chains = oscillators + (noise ? 1 : 0);
        if (chains < 2)
            continue;

        std::vector<int> roles;
        for (int k = 0; k < oscillators; ++k)
            roles.push_back (tulvex::rhythmScene (scene).voices[(size_t) (k % 3)].role);
        if (noise)
            roles.push_back (tulvex::percussionVoice (8).role);

        // Each voice output that starts a chain, followed to the Bridge.
        std::multiset<int> expectedInputs (roles.begin(), roles.end()), reached;
        std::map<std::pair<int, int>, int> tailInput; // tail (module, output) -> Bridge input
        bool clear = true;
        for (const auto& [m, o] : voiceOutputs)
        {
            const auto starts = std::any_of (cables.begin(), cables.end(), [&, m = m, o = o] (const tulvex::Cable& c) {
                return c.srcModule == m && c.srcPort == o;
            });
            if (! starts)
                continue;
            const auto end = followChain (p, cables, m, o);
            if (end.bridgeInput < 0)
            {
                clear = false;
                continue;
            }
            reached.insert (end.bridgeInput);
            tailInput[{ end.last.srcModule, end.last.srcPort }] = end.bridgeInput;
        }
        if (! clear || (int) reached.size() != chains)
            continue;
        ++checked;
        EXPECT_EQ (reached, expectedInputs) << where << " " << sceneName;

        // The sends.
        auto roleA = -1;
        for (auto role : roles)
            if (role == 1)
            {
                roleA = 1;
                break;
            }
        if (roleA < 0)
            for (auto role : roles)
                if (role != 0)
                {
                    roleA = role;
                    break;
                }
        const auto roleB = chains >= 3 ? roles[2] : roleA;
        for (const auto& fx : effects)
        {
            const auto e = p.moduleIndexForKey (fx);
            for (const auto input : { 0, 1 })
            {
                std::vector<tulvex::Cable> into;
                for (const auto& c : cables)
                    if (c.dstModule == e && c.dstPort == input)
                        into.push_back (c);
                if (roleA < 0)
                {
                    EXPECT_TRUE (into.empty()) << where << " " << fx << " takes a send with no chain to send";
                    continue;
                }
                ASSERT_EQ (into.size(), 1u) << where << " " << fx << " input " << input;
                const auto tail = tailInput.find ({ into.front().srcModule, into.front().srcPort });
                ASSERT_NE (tail, tailInput.end()) << where << " " << fx << " is fed by no chain";
                EXPECT_EQ (tail->second, input == 0 ? roleA : roleB) << where << " " << fx << " input " << input;
                ++sent;
            }
            for (const auto output : { 0, 1 })
                if (roleA >= 0)
                {
                    EXPECT_TRUE (std::any_of (cables.begin(), cables.end(),
                                              [&] (const tulvex::Cable& c) {
                                                  return c.srcModule == e && c.srcPort == output
                                                         && p.moduleKeyForIndex (c.dstModule) == "out"
                                                         && c.dstPort == 2 + output;
                                              }))
                        << where << " " << fx << " output " << output << " does not return on Bridge input "
                        << 3 + output;
                }
        }
    }
    EXPECT_GE (checked, 20);
    EXPECT_GE (sent, 10);
}

} // namespace
