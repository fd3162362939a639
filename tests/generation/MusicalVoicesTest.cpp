#include "dsp/MusicTables.h"
#include "generation/RepatchTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "modules/Atlas.h"
#include "modules/FlightPath.h"
#include "modules/Orbit.h"
#include "modules/ThrusterArray.h"

#include <cmath>
#include <set>

// Generated musical patches heard where it matters: the pitch that reaches each voice from a
// sequencer, and the gates that strike the envelopes and Atlas voices, read from the voices'
// own inputs while the processor runs.
namespace
{
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;

int spreadSeed (int i)
{
    return (int) ((uint32_t) (i + 101) * 2246822519u);
}

bool isSequencerOutput (const juce::String& key, int port, bool gate)
{
    if (key.startsWith ("seq"))
        return gate ? (port == tulvex::FlightPath::pulseA || port == tulvex::FlightPath::pulseB)
                    : (port == tulvex::FlightPath::cvA || port == tulvex::FlightPath::cvB);
    if (key.startsWith ("rot"))
        return port == (gate ? tulvex::Orbit::pulseOut : tulvex::Orbit::cvOut);
    return false;
}

// An input fed by exactly one cable, from a free-running sequencer's pitch or gate output.
struct Listened
{
    juce::String where;  // the jack, for messages
    juce::String rateId; // the rate knob of the sequencer lane that drives it
    const tulvex::Module* module;
    int input;
};

std::vector<Listened> inputsFedBySequencers (TulvexProcessor& processor, bool gates)
{
    const auto cables = processor.copyCables();
    const auto clocked = [&] (int module) {
        return std::any_of (cables.begin(), cables.end(),
                            [&] (const tulvex::Cable& c) { return c.dstModule == module; });
    };
    std::vector<Listened> found;
    for (const auto& cable : cables)
    {
        const auto source = processor.moduleKeyForIndex (cable.srcModule);
        const auto dest = processor.moduleKeyForIndex (cable.dstModule);
        const bool voicePitch = ! gates && cable.dstPort == 0
                                && (dest.startsWith ("osc") || dest.startsWith ("tws") || dest.startsWith ("atl")
                                    || dest.startsWith ("pdx"));
        const bool strike = gates
                            && ((dest.startsWith ("env") && cable.dstPort <= tulvex::ThrusterArray::trig4)
                                || (dest.startsWith ("atl") && cable.dstPort == tulvex::Atlas::triggerIn));
        if ((! voicePitch && ! strike) || ! isSequencerOutput (source, cable.srcPort, gates)
            || clocked (cable.srcModule))
            continue;
        const auto feeding = std::count_if (cables.begin(), cables.end(), [&] (const tulvex::Cable& c) {
            return c.dstModule == cable.dstModule && c.dstPort == cable.dstPort;
        });
        if (feeding != 1)
            continue;
        const auto lane = source.startsWith ("seq") ? source + (cable.srcPort >= 2 ? "B" : "A") : source;
        found.push_back ({ dest + ":" + juce::String (cable.dstPort) + " from " + lane, lane + ".rate",
                           processor.graph.getModule (cable.dstModule), cable.dstPort });
    }
    return found;
}

// Every settled note a voice plays, from its tuning knobs and the volts at its pitch input, is a
// note of the drawn key within the small detune the voicing gives upper voices.
void expectVoicesInKey (TulvexProcessor& processor, const juce::String& where)
{
    const auto root = processor.parameters.state;
    const auto& scale = tulvex::scaleTable[(size_t) (int) root["soundScale"]];
    std::set<int> classes;
    for (int n = 0; n < scale.count; ++n)
        classes.insert (((int) root["soundRoot"] + scale.semitones[(size_t) n]) % 12);

    const auto voices = inputsFedBySequencers (processor, false);
    std::vector<int> settled (voices.size()), wrong (voices.size()), steady (voices.size());
    std::vector<float> previous (voices.size(), -100.0f);
    std::vector<float> tuning;
    for (const auto& v : voices)
    {
        const auto key = v.where.upToFirstOccurrenceOf (":", false, false);
        const auto coarse = plainValue (processor, key + ".coarse");
        const auto transpose = plainValue (processor, key + ".transpose");
        const auto fine =
            processor.parameters.getParameter (key + ".fine") != nullptr ? plainValue (processor, key + ".fine") : 0.0f;
        // A voice tuned to middle C plays the key with its transposition; a drum voice tuned to
        // its own design frequency is held only to the CV it receives.
        tuning.push_back (std::abs (coarse - 261.6256f) < 0.05f ? transpose + fine : 0.0f);
    }

    tulvex::test::renderBlocks (processor, 2.0, [&] (int64_t, int count) {
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const auto* volts = voices[v].module->inputs[(size_t) voices[v].input].buffer.data();
            for (int i = 0; i < count; ++i)
            {
                // A glide is left out: a note counts once it has held for 1 ms on a whole
                // semitone (within the upper voices' detune). A lane stopped on a muted step
                // holds its glide where it was; that is no note either.
                steady[v] = volts[i] == previous[v] ? steady[v] + 1 : 0;
                previous[v] = volts[i];
                const auto semitones = tuning[v] + volts[i] * 10.0f; // 0.1 V per semitone
                const auto nearest = (int) std::lround (semitones);
                if (steady[v] < 48 || std::abs (semitones - (float) nearest) > 0.06f)
                    continue;
                ++settled[v];
                if (classes.count ((nearest % 12 + 12) % 12) == 0)
                    ++wrong[v];
            }
        }
    });
    for (size_t v = 0; v < voices.size(); ++v)
    {
        EXPECT_GT (settled[v], 4800) << where << " " << voices[v].where << " never settles";
        EXPECT_EQ (wrong[v], 0) << where << " " << voices[v].where << " plays outside the key, tuned " << tuning[v];
    }
}

// Every gate edge at a drum voice falls on its sequencer's steps, and a step is a whole number
// of 1/3360 beats (sixteenths, triplets, 5- and 7-step cycles, and cycles of half beats).
void expectStrikesOnTheGrid (TulvexProcessor& processor, const juce::String& where)
{
    const auto tempo = (double) processor.parameters.state["generationTempo"];
    ASSERT_TRUE (tempo >= 40.0 && tempo <= 220.0) << where;
    const auto strikes = inputsFedBySequencers (processor, true);
    std::vector<std::vector<int64_t>> edges (strikes.size());
    std::vector<float> last (strikes.size(), 0.0f);
    tulvex::test::renderBlocks (processor, 2.0, [&] (int64_t start, int count) {
        for (size_t v = 0; v < strikes.size(); ++v)
        {
            const auto* gate = strikes[v].module->inputs[(size_t) strikes[v].input].buffer.data();
            for (int i = 0; i < count; ++i)
            {
                if (gate[i] > 1.0f && last[v] <= 1.0f)
                    edges[v].push_back (start + i);
                last[v] = gate[i];
            }
        }
    });

    const auto beat = 48000.0 * 60.0 / tempo;
    for (size_t v = 0; v < strikes.size(); ++v)
    {
        const auto step = 48000.0 / (double) plainValue (processor, strikes[v].rateId);
        const auto grid = step / beat * 3360.0;
        EXPECT_NEAR (grid, std::round (grid), 0.02 * grid) << where << " " << strikes[v].where;
        for (auto edge : edges[v])
        {
            const auto steps = (double) (edge - edges[v].front()) / step;
            EXPECT_NEAR (steps, std::round (steps), std::max (48.0 / step, 0.002))
                << where << " " << strikes[v].where << " strike at sample " << edge;
        }
    }
}

struct Direction
{
    int direction;
    bool pitch;
    bool grid;
};

class MusicalDirections : public tulvex::test::TemporaryHome, public ::testing::WithParamInterface<Direction>
{
};

TEST_P (MusicalDirections, VoicesPlayTheKeyAndDrumsStrikeOnTheGridOverThirtySeeds)
{
    const auto c = GetParam();
    int voiced = 0, struck = 0;
    for (int i = 0; i < 30; ++i)
    {
        const auto seed = spreadSeed (i);
        const auto where = "direction " + juce::String (c.direction) + " seed " + juce::String (seed);
        auto processor = makeGenerator ({ { "soundDirection", c.direction } });
        processor->repatch (seed, false);
        // Rhythm scenes play free voltages, not notes, by design; their gates still keep time.
        const bool scene = processor->parameters.state["smartIdea"].toString().contains (" / evolving textures");
        if (c.pitch && ! scene)
        {
            voiced += inputsFedBySequencers (*processor, false).empty() ? 0 : 1;
            expectVoicesInKey (*processor, where);
        }
        if (c.grid)
        {
            struck += inputsFedBySequencers (*processor, true).empty() ? 0 : 1;
            expectStrikesOnTheGrid (*processor, where);
        }
    }
    // Most patches have something to listen to.
    if (c.pitch)
    {
        EXPECT_GE (voiced, 10);
    }
    if (c.grid)
    {
        EXPECT_GE (struck, 10);
    }
}

INSTANTIATE_TEST_SUITE_P (Musical, MusicalDirections,
                          ::testing::Values (Direction { 1, true, false }, Direction { 2, false, true },
                                             Direction { 3, true, true }));

} // namespace
