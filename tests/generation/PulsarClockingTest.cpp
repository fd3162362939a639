#include "dsp/RatchetClock.h"
#include "generation/RepatchTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/UncertaintyDrive.h"

#include <array>
#include <cmath>
#include <optional>

// Rhythmic patches whose rack holds a Pulsar: which envelopes it strikes, where the trigger it
// replaces goes, its divisions, and what the envelopes do when the patch plays. Every
// expectation is worked out from the rack as generated (what is racked, the chains read back
// from the cables), never from the generator's own bookkeeping.
namespace
{
using tulvex::Pulsar;
using tulvex::ThrusterArray;
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;

// Seeds spread over the whole integer range: JUCE's generator gives small seeds near-zero
// first draws.
int wideSeed (int i)
{
    return (int) ((uint32_t) i * 747796405u + 2891336453u);
}

// The division table the Pulsar's "All" set holds, in order.
constexpr std::array<int, 16> divisionTable { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64, 96, 128 };

// A division knob picks table entry i at (i + 0.25) of its 16 equal positions on 0..10.
float knobForDivision (int division)
{
    const auto at = std::find (divisionTable.begin(), divisionTable.end(), division);
    return ((float) (at - divisionTable.begin()) + 0.25f) * 10.0f / 16.0f;
}

struct EnvChannel
{
    int module = -1;
    int channel = -1;
    bool operator== (const EnvChannel& other) const { return module == other.module && channel == other.channel; }
};

// A generated rhythmic patch read back from its rack and cables.
struct RhythmRack
{
    TulvexProcessor& p;
    int direction = 2;
    std::vector<tulvex::Cable> cables;
    juce::StringArray keys;
    int voicesOfOscillators = 0, seqs = 0, rots = 0, envs = 0, gates = 0, drives = 0;
    std::vector<int> pens;      // pool indices of every racked Pulsar
    int firstPen = -1;          // its rate is 4 beats, the others' 3
    std::vector<int> laterPens; // every other Pulsar
    float beatsPerSecond = 2.0f;

    RhythmRack (TulvexProcessor& processor, int dir) : p (processor), direction (dir)
    {
        cables = p.copyCables();
        keys = p.getRackModuleKeys();
        for (const auto& key : keys)
        {
            for (const auto* type : { "osc", "tws", "atl", "pdx" })
                voicesOfOscillators += key.startsWith (type) ? 1 : 0;
            seqs += key.startsWith ("seq") ? 1 : 0;
            rots += key.startsWith ("rot") ? 1 : 0;
            envs += key.startsWith ("env") ? 1 : 0;
            gates += key.startsWith ("lpg") ? 1 : 0;
            drives += key.startsWith ("sou") ? 1 : 0;
            if (key.startsWith ("pen"))
                pens.push_back (p.moduleIndexForKey (key));
        }
        beatsPerSecond = (float) (double) p.parameters.state["generationTempo"] / 60.0f;
        for (auto pen : pens)
        {
            const auto beats = plainValue (p, p.moduleKeyForIndex (pen) + ".rate") / beatsPerSecond;
            if (std::abs (beats - 4.0f) < 0.05f)
                firstPen = pen;
            else
                laterPens.push_back (pen);
        }
    }

    int pitchSources() const { return 2 * seqs + rots; }

    // The noise voice joins the chains when there are two other voices and a free envelope and
    // gate channel for each.
    bool hasNoiseVoice() const
    {
        const auto o = voicesOfOscillators;
        return drives > 0 && o >= 2 && o < 4 * envs && o < 4 * gates;
    }

    int voices() const
    {
        return voicesOfOscillators + (hasNoiseVoice() ? 1 : 0) + (voicesOfOscillators == 0 && drives > 0 ? 1 : 0);
    }

    // Chains take gate channels and then envelope channels in chain order.
    bool chainHasEnvelope (int chain) const { return chain < voices() && chain < 4 * gates && chain < 4 * envs; }

    std::vector<tulvex::Cable> into (int module, int port) const
    {
        std::vector<tulvex::Cable> found;
        for (const auto& c : cables)
            if (c.dstModule == module && c.dstPort == port)
                found.push_back (c);
        return found;
    }

    bool isEnv (int module) const { return p.moduleKeyForIndex (module).startsWith ("env"); }

    // The envelope channel that opens the gate channel a drive's noise output goes through.
    std::optional<EnvChannel> noiseEnvelope() const
    {
        for (const auto& c : cables)
        {
            if (! p.moduleKeyForIndex (c.srcModule).startsWith ("sou")
                || ! p.moduleKeyForIndex (c.dstModule).startsWith ("lpg")
                || c.srcPort > tulvex::UncertaintyDrive::pinkOut || c.dstPort > tulvex::IrisGate::in4)
                continue;
            for (const auto& cv : into (c.dstModule, tulvex::IrisGate::cv1 + c.dstPort))
                if (isEnv (cv.srcModule) && cv.srcPort <= ThrusterArray::env4)
                    return EnvChannel { cv.srcModule, cv.srcPort - ThrusterArray::env1 };
        }
        return std::nullopt;
    }
};

// One envelope trigger a Pulsar output feeds.
struct Strike
{
    int pen;
    int output;
    EnvChannel env;
};

std::vector<Strike> pulsarStrikes (const RhythmRack& rack)
{
    std::vector<Strike> found;
    for (const auto& c : rack.cables)
        if (rack.p.moduleKeyForIndex (c.srcModule).startsWith ("pen") && rack.isEnv (c.dstModule)
            && c.dstPort <= ThrusterArray::trig4)
            found.push_back ({ c.srcModule, c.srcPort, { c.dstModule, c.dstPort - ThrusterArray::trig1 } });
    return found;
}

// The chain the first Pulsar's ratchet takes over.
int ratchetChain (const RhythmRack& rack)
{
    const auto v = rack.voices();
    if (rack.direction == 3)
        return rack.pitchSources() >= 6 && v >= 6 ? 5 : (v < 4 ? v - 1 : 2);
    return juce::jmin (v - 1, 1);
}

// How often a sweep met each rule.
struct RuleCounts
{
    int ratchet = 0, divided = 0, noise = 0;
};

// What a generated patch must show; counts the rules it met.
void expectPulsarDrivenEnvelopes (TulvexProcessor& p, int direction, const juce::String& where, RuleCounts& met)
{
    const RhythmRack rack (p, direction);
    if (rack.pens.empty() || rack.voices() == 0 || rack.pitchSources() == 0)
        return;
    const auto m = direction == 3 ? 1 : 0;
    const auto v = rack.voices();
    const auto c = ratchetChain (rack);
    EXPECT_GE (rack.firstPen, 0) << where << " no Pulsar runs at four ticks a beat";

    // Expected strikes, each by its Pulsar and output.
    int expected = 0;
    const auto strikes = pulsarStrikes (rack);
    const auto strikesFrom = [&] (int pen, int output) {
        std::vector<Strike> s;
        for (const auto& strike : strikes)
            if (strike.pen == pen && strike.output == output)
                s.push_back (strike);
        return s;
    };

    if (rack.chainHasEnvelope (c))
    {
        ++expected;
        ++met.ratchet;
        const auto ratchets = strikesFrom (rack.firstPen, Pulsar::ratchetOut);
        EXPECT_EQ (ratchets.size(), 1u) << where << " chain " << c << " is not struck by the first Pulsar's ratchet";
        if (ratchets.size() == 1)
        {
            const auto env = ratchets.front().env;
            EXPECT_EQ (rack.into (env.module, ThrusterArray::trig1 + env.channel).size(), 1u)
                << where << " the replaced trigger still reaches the envelope";

            // The replaced trigger was the gate beside the chain's pitch source: the sources are
            // each sequencer's two lanes, then each Orbit.
            const auto position = c % rack.pitchSources();
            const auto moved = rack.into (rack.firstPen, Pulsar::ratIn);
            EXPECT_EQ (moved.size(), 1u) << where << " the replaced trigger does not reach the ratchet input";
            if (! moved.empty())
            {
                const auto source = p.moduleKeyForIndex (moved.front().srcModule);
                if (position < 2 * rack.seqs)
                {
                    EXPECT_TRUE (source.startsWith ("seq")) << where << " " << source;
                    EXPECT_EQ (moved.front().srcPort,
                               position % 2 == 0 ? tulvex::FlightPath::pulseA : tulvex::FlightPath::pulseB)
                        << where;
                }
                else
                {
                    EXPECT_TRUE (source.startsWith ("rot")) << where << " " << source;
                    EXPECT_EQ (moved.front().srcPort, tulvex::Orbit::pulseOut) << where;
                }
            }
            EXPECT_TRUE (rack.into (rack.firstPen, Pulsar::clkIn).empty()) << where << " the Pulsar lost its own clock";
        }
    }

    if (rack.drives == 0 && rack.pens.size() >= 2 && v > 3 + m && rack.chainHasEnvelope (3 + m))
    {
        ++expected;
        ++met.divided;
        int divided = 0;
        for (auto pen : rack.laterPens)
            divided += (int) strikesFrom (pen, Pulsar::divBOut).size();
        EXPECT_EQ (divided, 1) << where << " chain " << 3 + m << " is not struck by the second Pulsar's divB";
    }

    const auto noise = rack.noiseEnvelope();
    if (rack.drives > 0 && rack.hasNoiseVoice() && c != v - 1 && noise.has_value())
    {
        ++expected;
        ++met.noise;
        const auto noiseStrikes = std::count_if (strikes.begin(), strikes.end(), [&] (const Strike& s) {
            const auto fromSecond = rack.pens.size() >= 2 ? s.pen != rack.firstPen : s.pen == rack.firstPen;
            const auto output = rack.pens.size() >= 2 ? (s.output == Pulsar::divBOut || s.output == Pulsar::tockOut)
                                                      : s.output == Pulsar::tockOut;
            return s.env == *noise && fromSecond && output;
        });
        EXPECT_EQ (noiseStrikes, 1) << where << " the noise voice is not struck by a Pulsar";
        EXPECT_EQ (rack.into (noise->module, ThrusterArray::trig1 + noise->channel).size(), 1u) << where;
    }

    // Every other envelope keeps its sequencer trigger; a struck one is transient, designed or not.
    EXPECT_EQ ((int) strikes.size(), expected) << where << " envelopes struck by Pulsars";
    for (const auto& strike : strikes)
        EXPECT_FLOAT_EQ (
            plainValue (p, p.moduleKeyForIndex (strike.env.module) + juce::String (strike.env.channel + 1) + ".mode"),
            0.0f)
            << where << " a Pulsar-struck envelope is not transient";
}

class PulsarClocking : public tulvex::test::TemporaryHome
{
};

TEST_F (PulsarClocking, PulsarsStrikeTheirEnvelopesAndTakeTheReplacedTriggerAtTheRatchetInput)
{
    int patchesWithPulsars = 0;
    RuleCounts met;
    for (const auto direction : { 2, 3 })
        for (int i = 0; i < 60; ++i)
        {
            const auto seed = wideSeed (i + 100 * direction);
            const auto big = i % 2 == 1; // big racks hold two Pulsars more often
            auto processor = makeGenerator (
                { { "soundDirection", direction }, { "randSizeMin", big ? 18 : 4 }, { "randSizeMax", 24 } });
            processor->repatch (seed, false);
            const RhythmRack rack (*processor, direction);
            patchesWithPulsars += rack.pens.empty() ? 0 : 1;
            expectPulsarDrivenEnvelopes (*processor, direction,
                                         "direction " + juce::String (direction) + " seed " + juce::String (seed), met);
        }
    // The sweep meets every rule several times.
    EXPECT_GE (patchesWithPulsars, 60);
    EXPECT_GE (met.ratchet, 60);
    EXPECT_GE (met.divided, 3);
    EXPECT_GE (met.noise, 5);
}

// Played, a Pulsar-struck envelope starts each attack on a trigger of its Pulsar output, and
// most triggers start one.
TEST_F (PulsarClocking, StruckEnvelopesFireOnThePulsarsTriggers)
{
    constexpr int block = 256;
    int heard = 0;
    for (int i = 0; i < 40 && heard < 8; ++i)
    {
        const auto direction = 2 + i % 2;
        const auto seed = wideSeed (i + 900);
        auto processor = makeGenerator ({ { "soundDirection", direction } });
        processor->repatch (seed, false);
        const RhythmRack rack (*processor, direction);
        const auto strikes = pulsarStrikes (rack);
        if (strikes.empty())
            continue;

        struct Trace
        {
            std::vector<int64_t> triggers, attacks;
            float lastTrigger = 0.0f, previous = 0.0f;
            bool rising = false;
        };
        std::vector<Trace> traces (strikes.size());
        tulvex::test::renderBlocks (*processor, 4.0, [&] (int64_t start, int count) {
            for (size_t s = 0; s < strikes.size(); ++s)
            {
                const auto& strike = strikes[s];
                auto& t = traces[s];
                const auto* pulse =
                    processor->graph.getModule (strike.pen)->outputs[(size_t) strike.output].buffer.data();
                const auto* env = processor->graph.getModule (strike.env.module)
                                      ->outputs[(size_t) (ThrusterArray::env1 + strike.env.channel)]
                                      .buffer.data();
                for (int k = 0; k < count; ++k)
                {
                    if (pulse[k] > 1.0f && t.lastTrigger <= 1.0f)
                        t.triggers.push_back (start + k);
                    t.lastTrigger = pulse[k];
                    // An attack starts where the output turns from falling or resting to rising.
                    const auto risingNow = env[k] > t.previous + 1.0e-6f;
                    if (risingNow && ! t.rising)
                        t.attacks.push_back (start + k);
                    t.rising = risingNow;
                    t.previous = env[k];
                }
            }
        });

        for (size_t s = 0; s < strikes.size(); ++s)
        {
            const auto& t = traces[s];
            const auto where = "seed " + juce::String (seed) + " "
                               + processor->moduleKeyForIndex (strikes[s].env.module)
                               + juce::String (strikes[s].env.channel + 1);
            if (t.triggers.empty())
                continue;
            ++heard;
            int answered = 0;
            // An attack starts within two samples of its trigger, or a block later where the
            // graph delays a cable to break a loop.
            const auto onTrigger = [] (int64_t attack, int64_t trigger) {
                const auto d = attack - trigger;
                return (d >= 0 && d <= 2) || (d >= block && d <= block + 2);
            };
            for (auto attack : t.attacks)
            {
                const auto near = std::any_of (t.triggers.begin(), t.triggers.end(),
                                               [&] (int64_t trigger) { return onTrigger (attack, trigger); });
                EXPECT_TRUE (near) << where << " attack at " << attack << " on no trigger";
            }
            for (auto trigger : t.triggers)
                answered += std::any_of (t.attacks.begin(), t.attacks.end(),
                                         [&] (int64_t attack) { return onTrigger (attack, trigger); })
                                ? 1
                                : 0;
            EXPECT_GE (answered * 2, (int) t.triggers.size()) << where;
        }
    }
    EXPECT_GE (heard, 8);
}

TEST_F (PulsarClocking, TheFirstAndLaterPulsarsTakeTheirDivisionsFromTheTable)
{
    struct Row
    {
        bool first;
        const char* suffix;
        int division;
    };
    // The first Pulsar divides by 2 and 4, every later one by 3 and 5.
    const Row rows[] { { true, ".divA", 2 }, { true, ".divB", 4 }, { false, ".divA", 3 }, { false, ".divB", 5 } };

    int seen[2] {};
    for (int i = 0; i < 40 && (seen[0] < 3 || seen[1] < 3); ++i)
    {
        const auto seed = wideSeed (i + 7000);
        auto processor =
            makeGenerator ({ { "soundDirection", 2 + i % 2 }, { "randSizeMin", 20 }, { "randSizeMax", 24 } });
        processor->repatch (seed, false);
        const RhythmRack rack (*processor, 2 + i % 2);
        if (rack.pens.empty())
            continue;
        ASSERT_GE (rack.firstPen, 0) << seed;
        for (const auto& row : rows)
        {
            const auto pens = row.first ? std::vector<int> { rack.firstPen } : rack.laterPens;
            for (auto pen : pens)
            {
                const auto key = processor->moduleKeyForIndex (pen);
                const auto knob = plainValue (*processor, key + row.suffix);
                EXPECT_NEAR (knob, knobForDivision (row.division), 1.0e-4f) << seed << " " << key << row.suffix;
                // The Pulsar itself reads the knob as that division.
                EXPECT_EQ (tulvex::RatchetClock::divisionFor (plainValue (*processor, key + ".set"), knob),
                           row.division)
                    << seed << " " << key << row.suffix;
                ++seen[row.first ? 0 : 1];
            }
        }
    }
    EXPECT_GE (seen[0], 3);
    EXPECT_GE (seen[1], 3);
}

} // namespace
