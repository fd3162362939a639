/*
 * Tests the musical side of patch generation. phraseMaterial draws motif, bass, harmony and groove
 * indices from per-palette bags stored as properties on a ValueTree, and repatch on a generator
 * processor programs its sequencers with phrases in a drawn key and tempo. The rendering helpers
 * run the processor for two seconds at 48 kHz and watch each sequencer output sample by sample:
 * settled CV must fall on pitch classes of the stored root and scale, and rising pulse edges of
 * unclocked voices must sit on a step grid that divides the beat evenly. Scene ideas marked
 * evolving textures are exempt from both checks.
 */
#include "dsp/MusicTables.h"
#include "generation/MusicTables.h"
#include "generation/PhraseMaterial.h"
#include "generation/RepatchTestSupport.h"
#include "generation/SequencerProgramming.h"
#include "library/LibraryTestSupport.h"
#include "modules/FlightPath.h"
#include "modules/Orbit.h"

#include <set>

namespace
{
using tulvex::test::makeGenerator;

class MusicalProgramming : public tulvex::test::TemporaryHome
{
};

int spreadSeed (int i)
{
    // The product wraps modulo 2^32 as unsigned and is then read as a signed int, so seeds can be
    // negative.
    return (int) ((uint32_t) (i + 7) * 2654435761u);
}

juce::String digits (const std::array<int, 16>& values)
{
    // Writes the sixteen values as decimal text with no separator, matching the pinned strings
    // below when every value is a single digit.
    juce::String text;
    for (auto v : values)
        text << v;
    return text;
}

TEST (PhraseMaterial, BagsHandOutEveryMotifOnceAndKeepTheirShapes)
{
    for (int p = 0; p < tulvex::paletteCount; ++p)
    {
        juce::ValueTree root ("PARAMS");
        juce::Random rng (p + 1);
        // Palette 2 holds 80 motifs and the others 16, so count draws are expected to empty
        // exactly one bag.
        const auto count = p == 2 ? 80 : 16;
        std::set<int> seen;
        std::map<int, tulvex::PhraseMaterial> byMotif;
        int previous = -1;
        for (int call = 0; call < count; ++call)
        {
            const auto material = tulvex::phraseMaterial (root, rng, p);
            seen.insert (material.motifIndex);
            byMotif[material.motifIndex] = material;
            previous = material.motifIndex;
            for (auto v : material.motif)
                EXPECT_TRUE (v >= 0 && v <= 7) << p;
            for (auto v : material.bass)
                EXPECT_TRUE (v >= 0 && v <= 7) << p;
            for (auto v : material.harmony)
                EXPECT_TRUE (v >= 0 && v <= 6) << p;
            EXPECT_TRUE (material.grooveIndex >= 0 && material.grooveIndex < 8) << p;
        }
        // Distinct indices across a whole bag mean each motif is handed out once before any
        // repeats.
        EXPECT_EQ ((int) seen.size(), count) << "palette " << p << " repeated a motif within one bag";
        // Together with the size check, the largest index being count - 1 ties the bag's indices
        // to the range up to count - 1.
        EXPECT_EQ (*seen.rbegin(), count - 1) << p;
        // The first draw from the refilled bag must differ from the last draw of the old one, so
        // no motif plays twice in a row across a refill.
        EXPECT_NE (tulvex::phraseMaterial (root, rng, p).motifIndex, previous) << p;

        // Generated melodic rows are eight steps played twice, degrees 0..5.
        for (const auto& [index, material] : byMotif)
            if (index >= 16)
                for (int k = 0; k < 8; ++k)
                {
                    EXPECT_EQ (material.motif[(size_t) k], material.motif[(size_t) k + 8]);
                    EXPECT_LE (material.motif[(size_t) k], 5);
                }

        // Fixed motifs per palette and index pin the tables' content, so any change to a stored or
        // generated row shows up here.
        const std::map<std::pair<int, int>, const char*> tellingMotifs {
            { { 0, 0 }, "0000222244442222" }, { { 0, 1 }, "2222444455554444" },  { { 0, 2 }, "4444222211110000" },
            { { 2, 0 }, "0246421023424210" }, { { 2, 16 }, "0214201002142010" }, { { 4, 0 }, "0240240424024020" },
            { { 5, 0 }, "0003000300300030" },
        };
        for (const auto& [where, text] : tellingMotifs)
        {
            if (where.first == p)
            {
                EXPECT_EQ (digits (byMotif.at (where.second).motif), text) << p << " motif " << where.second;
            }
        }
    }
}

TEST (PhraseMaterial, PalettesKeepTheirOwnBags)
{
    juce::ValueTree root ("PARAMS");
    juce::Random rng (5);
    tulvex::phraseMaterial (root, rng, 3);
    // Bag and last-drawn properties carry the palette number, so drawing from palette 4 must leave
    // palette 3's pair as it was.
    const auto bag3 = root["motifBag3"].toString();
    const auto last3 = root["lastMotif3"].toString();
    for (int i = 0; i < 5; ++i)
        tulvex::phraseMaterial (root, rng, 4);
    EXPECT_EQ (root["motifBag3"].toString(), bag3);
    EXPECT_EQ (root["lastMotif3"].toString(), last3);
    // Each of the four material kinds keeps its own bag and its own last-drawn property.
    for (const auto* key : { "motifBag4", "lastMotif4", "bassBag4", "lastBass4", "harmonyBag4", "lastHarmony4",
                             "grooveBag4", "lastGroove4" })
        EXPECT_TRUE (root.hasProperty (key)) << key;
}

TEST (PhraseMaterial, DegreeVoltageIsAQuarterStepIntoItsDegree)
{
    // Pentatonic, d = 2 + 2 + 5 = 9: (9 + 0.25) x 10 / 15.
    EXPECT_NEAR (tulvex::degreeVoltage (9, 5), 6.1666667f, 1e-5f);
    // Degree 0 of a seven-note scale lands a quarter step up: 0.25 × 10 / 21.
    EXPECT_NEAR (tulvex::degreeVoltage (0, 7), 0.25f * 10.0f / 21.0f, 1e-6f);
}

// A sequencer output of the rack: its CV and pulse buffers.
struct Voice
{
    juce::String key;
    const tulvex::Module* module;
    // cv and pulse are output port indices on module, not sample values.
    int cv;
    int pulse;
};

std::vector<Voice> sequencerOutputs (TulvexProcessor& processor)
{
    std::vector<Voice> result;
    for (const auto& entry : processor.getRackEntries())
    {
        const auto index = processor.moduleIndexForKey (entry.key);
        // A seq module contributes two voices, A and B, and a rot module one; other rack entries
        // are ignored.
        if (entry.key.startsWith ("seq"))
            for (int c = 0; c < 2; ++c)
                result.push_back ({ entry.key + (c == 0 ? "A" : "B"), processor.graph.getModule (index),
                                    c == 0 ? tulvex::FlightPath::cvA : tulvex::FlightPath::cvB,
                                    c == 0 ? tulvex::FlightPath::pulseA : tulvex::FlightPath::pulseB });
        else if (entry.key.startsWith ("rot"))
            result.push_back (
                { entry.key, processor.graph.getModule (index), tulvex::Orbit::cvOut, tulvex::Orbit::pulseOut });
    }
    return result;
}

// True when any cable ends at the module, on any of its inputs; the grid check drops every such
// voice.
bool clockPatched (TulvexProcessor& processor, const tulvex::Module* module)
{
    for (const auto& cable : processor.copyCables())
        if (processor.graph.getModule (cable.dstModule) == module)
            return true;
    return false;
}

void expectPitchesInKey (TulvexProcessor& processor, const juce::String& where)
{
    const auto root = processor.parameters.state;
    const auto keyRoot = (int) root["soundRoot"];
    // The stored scale index selects a row of scaleTable, whose semitone offsets are added to the
    // root.
    const auto& scale = tulvex::scaleTable[(size_t) (int) root["soundScale"]];
    std::set<int> pitchClasses;
    for (int n = 0; n < scale.count; ++n)
        pitchClasses.insert ((keyRoot + scale.semitones[(size_t) n]) % 12);

    const auto voices = sequencerOutputs (processor);
    std::vector<int> settled (voices.size()), inKey (voices.size()), steady (voices.size());
    std::vector<float> previous (voices.size(), -100.0f);
    // The callback receives each block's start sample and length, and the output buffers hold that
    // block's samples.
    tulvex::test::renderBlocks (processor, 2.0, [&] (int64_t, int count) {
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const auto* cv = voices[v].module->outputs[(size_t) voices[v].cv].buffer.data();
            for (int i = 0; i < count; ++i)
            {
                // Samples of a glide are left out: a note counts once it has held for 1 ms.
                steady[v] = std::abs (cv[i] - previous[v]) < 1.0e-5f ? steady[v] + 1 : 0;
                previous[v] = cv[i];
                // A CV step of 0.1 is one semitone here, so 0.7 reads as 7 semitones.
                const auto semitones = cv[i] * 10.0f;
                const auto nearest = std::round (semitones);
                // 48 unchanged samples is 1 ms at 48 kHz; samples more than 0.01 semitone off a
                // note are skipped as well.
                if (steady[v] < 48 || std::abs (semitones - nearest) > 0.01f)
                    continue;
                ++settled[v];
                // Adding 12 before the second modulo maps negative notes into 0..11, so -5 becomes
                // 7.
                if (pitchClasses.count ((((int) nearest) % 12 + 12) % 12) > 0)
                    ++inKey[v];
            }
        }
    });
    for (size_t v = 0; v < voices.size(); ++v)
    {
        // 4800 settled samples is 0.1 s of the 2 s render.
        EXPECT_GT (settled[v], 4800) << where << " " << voices[v].key << " never settles on a note";
        // Every settled sample must be in key, not merely most of them.
        EXPECT_EQ (inKey[v], settled[v]) << where << " " << voices[v].key << " plays outside the key";
    }
}

void expectGatesOnTheGrid (TulvexProcessor& processor, const juce::String& where)
{
    const auto tempo = (double) processor.parameters.state["generationTempo"];
    ASSERT_TRUE (tempo >= 40.0 && tempo <= 220.0) << where;

    auto voices = sequencerOutputs (processor);
    voices.erase (std::remove_if (voices.begin(), voices.end(),
                                  [&] (const Voice& v) { return clockPatched (processor, v.module); }),
                  voices.end());
    std::vector<std::vector<int64_t>> edges (voices.size());
    std::vector<float> last (voices.size(), 0.0f);
    tulvex::test::renderBlocks (processor, 2.0, [&] (int64_t start, int count) {
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const auto* pulse = voices[v].module->outputs[(size_t) voices[v].pulse].buffer.data();
            for (int i = 0; i < count; ++i)
            {
                // A rising edge is the first sample above 1.0 after one at or below it; edges are
                // counted in samples from the start of the render.
                if (pulse[i] > 1.0f && last[v] <= 1.0f)
                    edges[v].push_back (start + i);
                last[v] = pulse[i];
            }
        }
    });
    // At the render's 48000 Hz, a beat at 120 BPM is 24000 samples.
    const auto beat = 48000.0 * 60.0 / tempo; // samples
    for (size_t v = 0; v < voices.size(); ++v)
    {
        // A step lasts a whole fraction of a beat (sixteenths, triplets, 5- and 7-step cycles)...
        const auto step = 48000.0 / (double) tulvex::test::plainValue (processor, voices[v].key + ".rate");
        // Example: at 120 BPM with rate 8, a step is 6000 samples or 0.25 beat, giving 420, a
        // whole number; a step of a third of a beat gives 560.
        const auto grid = step / beat * 1680.0;
        EXPECT_NEAR (grid, std::round (grid), 0.02 * grid)
            << where << " " << voices[v].key << " steps of " << step / beat << " beats";
        // ...and every gate starts on a step, within 1 ms or the float phase drift of slow steps.
        for (auto edge : edges[v])
        {
            const auto steps = (double) (edge - edges[v].front()) / step;
            // The tolerance is 48 samples expressed in steps, with a floor of 0.002 step for long
            // steps where 48 samples is a smaller fraction.
            EXPECT_NEAR (steps, std::round (steps), std::max (48.0 / step, 0.002))
                << where << " " << voices[v].key << " gate at sample " << edge << " off its step grid";
        }
    }
}

TEST_F (MusicalProgramming, MelodicSequencersPlayInTheDrawnKeyAndRhythmicGatesFallOnTheGrid)
{
    struct Case
    {
        int direction;
        bool pitch;
        bool grid;
    };
    // Direction 1 checks pitch only, direction 2 the grid only and direction 3 both, with 30 seeds
    // each.
    for (const auto& c : { Case { 1, true, false }, Case { 2, false, true }, Case { 3, true, true } })
        for (int i = 0; i < 30; ++i)
        {
            const auto where = "direction " + juce::String (c.direction) + " seed " + juce::String (spreadSeed (i));
            auto processor = makeGenerator ({ { "soundDirection", c.direction } });
            processor->repatch (spreadSeed (i), false);
            const auto idea = processor->parameters.state["smartIdea"].toString();
            ASSERT_TRUE (processor->parameters.state.hasProperty ("musicPhrase")) << where;
            // Scene patches, marked in the idea text, skip both checks.
            const bool scene = idea.contains (" / evolving textures");
            if (c.pitch && ! scene)
                expectPitchesInKey (*processor, where);
            if (c.grid && ! scene)
                expectGatesOnTheGrid (*processor, where);
        }
}

} // namespace

namespace
{
TEST_F (MusicalProgramming, RhythmicPatchesSetOutputsAndSummaryLine)
{

    for (int i = 0; i < 12; ++i)
    {
        const auto where = "seed " + juce::String (spreadSeed (i));
        auto processor = makeGenerator ({ { "soundDirection", 2 } });
        processor->repatch (spreadSeed (i), false);
        auto& p = *processor;
        // Every rhythmic patch is expected to set these output levels and pans, read as plain
        // values.
        EXPECT_NEAR (tulvex::test::plainValue (p, "out.lev1"), 6.5f, 0.01f) << where;
        EXPECT_NEAR (tulvex::test::plainValue (p, "out.lev2"), 7.0f, 0.01f) << where;
        EXPECT_NEAR (tulvex::test::plainValue (p, "out.pan1"), 0.0f, 0.01f) << where;
        EXPECT_NEAR (tulvex::test::plainValue (p, "out.pan2"), -0.15f, 0.01f) << where;

        const auto root = p.parameters.state;
        const auto idea = root["smartIdea"].toString();
        EXPECT_TRUE (root.hasProperty ("musicPhrase") && root.hasProperty ("musicGroove")) << where;
        if (idea.contains (" / evolving textures"))
        {

            // A scene idea must start with the part of patchIdea between "Rhythmic / " and the
            // two-space dash separator.
            EXPECT_TRUE (idea.startsWith (root["patchIdea"]
                                              .toString()
                                              .fromFirstOccurrenceOf ("Rhythmic / ", false, false)
                                              .upToFirstOccurrenceOf ("  -  ", false, false)))
                << where << " " << idea;
        }
        else
        {

            // Stored indices count from 0 while the summary line counts from 1.
            const auto phrase = (int) root["musicPhrase"] + 1;
            const auto groove = (int) root["musicGroove"] + 1;
            EXPECT_TRUE (idea.contains (" / phrase " + juce::String (phrase) + " / groove " + juce::String (groove)))
                << where << " " << idea;
        }
    }
}
} // namespace
