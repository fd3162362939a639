// The two style studies: Ebbermoor racks patch a complex oscillator and a Paradox straight into
// low-pass gates under random and clock modulation (no filter); Kettlemarsh racks clock three
// voices, two of them sequenced and filtered, one metallic accent.

#include "library/FactoryBuildSteps.h"

#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/Cascade.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/Paradox.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VoidChamber.h"
#include "modules/WaveformReactor.h"

namespace tulvex::factory
{
namespace
{
// Indexed by the variant number v in buildEbbermoorRack, which buildStyleRacks calls with v from 0
// to 5, so the six entries line up with the six Ebbermoor rows in order.
const char* const ebbermoorDescriptions[6] {
    "Slowly moving complex tones and a folded sine breathe through low-pass gates; a small pitch drift keeps the "
    "space alive.",
    "A low Paradox voice and a pure sine slide against each other on slow random voltages, rising and falling like "
    "a hillside in wind.",
    "Clocked random steps pick the pitches of two plucked gates, lighting them one after another like lanterns.",
    "A folded, higher-order complex tone and a warped Paradox voice pulse on the clock as random voltages fold them "
    "over.",
    "Two voices a major third apart orbit on divided clocks while slow random voltages pull them off course.",
    "A Paradox voice modulated by its own pitch and a frequency-modulated sine swell into each other on long "
    "envelopes.",
};

// Indexed by the variant number a in buildKettlemarshRack, which runs for a from 0 to 5; entry 3
// is the long variant that longRow singles out.
const char* const kettlemarshDescriptions[6] {
    "Divided clocks move a short harmonic phrase against a seven-step bass; a third clocked metallic voice marks the "
    "shifting overlap.",
    "Chord stabs on an eight-step loop turn against a five-step bass, the metal voice riding the clock like a "
    "carousel bell.",
    "Ratchet bursts from the clock stutter a metallic accent while a wave-map lead and a seven-step bass keep their "
    "own loops.",
    "A long, soft wavetable line and a notched bass drift through band-pass weather, with long echoes and a wide room.",
    "The clock's probabilistic tock steps a plucked pentatonic line, so the phrase is never quite the same twice.",
    "A resonant digital filter voice and a clocked metal grid lock a minor phrase to a seven-step bass.",
};

//==============================================================================================
void buildEbbermoorRack (FactoryPatch& row, int v)
{
    // Tempo rises by 9 per variant, from 72 at v = 0 to 117 at v = 5; the clock rate below is
    // derived from it.
    const auto t = 72.0f + 9.0f * (float) v;
    // Variants 2, 3 and 4 are clock-driven: their envelopes are struck by the clock and their
    // pitch source is the clocked random output. The other three use self-cycling envelopes (mode
    // 2) and the free fluctuation output.
    const auto clocked = v == 2 || v == 3 || v == 4;

    // Everything is set on this separate record, which replaces the table row wholesale in the
    // final move.
    auto record = freshRecord (row, "Ebbermoor");
    record.tempo = t;
    record.description = ebbermoorDescriptions[v];
    record.placeModules ({ { "pdxA", 2 },
                           { "osc1", 2 },
                           { "envA", 1 },
                           { "lpgA", 1 },
                           { "souA", 1 },
                           { "mmA", 1 },
                           { "penA", 1 },
                           { "dlyA", 1 },
                           { "revA", 1 },
                           { "out", 1 } });

    // Only variant 4 moves the Paradox voice up, from 130.8128 Hz to 164.8138 Hz, a ratio of about
    // 1.26.
    record.setParam ("pdxA.coarse", v == 4 ? 164.8138f : 130.8128f);
    record.setParam ("pdxA.level", 5.5f);
    record.setParam ("pdxA.tableA", v == 5 ? 3.0f : 0.0f);
    record.setParam ("pdxA.tableB", v == 2 ? 4.0f : 3.0f);
    record.setParam ("pdxA.warp", v == 3 ? 0.8f : 0.2f);
    // Morph grows with the variant: 2.5 at v = 0, 3.6 at v = 2, 5.25 at v = 5.
    record.setParam ("pdxA.morph", 0.55f * (float) v + 2.5f);
    // Variants 1 and 5 flip range and track together, and the next line gives them a fixed
    // modulation frequency in place of the low 7v + 18 sweep.
    record.setParam ("pdxA.range", v == 1 || v == 5 ? 0.0f : 1.0f);
    record.setParam ("pdxA.track", v == 1 || v == 5 ? 1.0f : 0.0f);
    // Chosen case by case: v = 5 gives 660, v = 1 gives 220, and the rest follow 7v + 18, so 18,
    // 32, 39 and 46 for v = 0, 2, 3 and 4.
    record.setParam ("pdxA.modfreq", v == 5 ? 660.0f : v == 1 ? 220.0f : 7.0f * (float) v + 18.0f);
    record.setParam ("pdxA.index", v == 5 ? 0.35f : 1.0f);
    record.setParam ("pdxA.pitchMod", v == 5 ? 1.0f : 0.0f);
    record.setParam ("pdxA.warpMod", v == 3 ? 1.0f : 0.0f);
    // Morph modulation is switched on in all six variants; only the pitch and warp modulation
    // switches depend on v.
    record.setParam ("pdxA.morphMod", 1);

    // Only variant 2 tunes the second voice to 220 Hz; all others sit at 196 Hz.
    record.setParam ("osc1.coarse", v == 2 ? 220.0f : 196.0f);
    record.setParam ("osc1.transpose", 0);
    record.setParam ("osc1.timbre", v == 3 ? 3.2f : 1.1f);
    record.setParam ("osc1.sym", 4.8f);
    record.setParam ("osc1.order", v == 3 ? 1.0f : 0.0f);
    // Only variant 5 sets a modulation destination, a 98 Hz rate and a non-zero index. Every other
    // variant keeps an index of 0, so its modulation settings have no depth.
    record.setParam ("osc1.moddest", v == 5 ? 1.0f : 0.0f);
    record.setParam ("osc1.modfreq", v == 5 ? 98.0f : 1.0f);
    record.setParam ("osc1.modindex", v == 5 ? 0.5f : 0.0f);

    // Random voltages, scaled by the utility bay, drift both pitches and the Paradox warp.
    record.setParam ("souA.rate1", 0.05f * (float) v + 0.12f);
    // The two rates climb at different slopes so the fluctuations do not track each other. At v =
    // 0 they are 0.12 and 0.19, while at v = 5 they nearly meet at 0.37 and 0.375.
    record.setParam ("souA.rate2", 0.037f * (float) v + 0.19f);
    record.setParam ("souA.n", v == 2 ? 2.0f : 3.0f);
    record.setParam ("souA.skew", 4.2f);
    record.setParam ("mmA1.type", 0);
    // Channel 1 carries the pitch modulation (see the cables from out1). Clocked variants give it
    // 0.65 so each random step is a clear pitch jump, while free variants keep it at 0.12 for a
    // slow drift.
    record.setParam ("mmA1.k1", clocked ? 0.65f : 0.12f);
    record.setParam ("mmA1.k2", 5);
    record.setParam ("mmA2.type", 0);
    record.setParam ("mmA2.k1", 0.9f);
    record.setParam ("mmA2.k2", 5);
    // Clocked variants take the pulse-driven random output, which steps on every divA pulse cabled
    // below. The others take the continuous fluctuation. Out1 then drives both pitch inputs and
    // out2 drives the warp and timbre inputs.
    record.addCable ("souA", clocked ? UncertaintyDrive::qrvOut : UncertaintyDrive::fluct1Out, "mmA", Bulkhead::in1);
    record.addCable ("souA", UncertaintyDrive::fluct2Out, "mmA", Bulkhead::in2);
    record.addCable ("mmA", Bulkhead::out1, "pdxA", Paradox::pitchIn);
    record.addCable ("mmA", Bulkhead::out1, "osc1", WaveformReactor::pitchIn);
    record.addCable ("mmA", Bulkhead::out2, "pdxA", Paradox::warpIn);
    record.addCable ("mmA", Bulkhead::out2, "osc1", WaveformReactor::timbreIn);

    record.setParam ("penA.run", 1);
    // Twice the tempo in beats per second: 2.4 at v = 0 (72 BPM), 3.9 at v = 5 (117 BPM).
    record.setParam ("penA.rate", t / 60.0f * 2.0f);
    record.setParam ("penA.set", 0);
    record.setParam ("penA.divA", 1.40625f);
    record.setParam ("penA.divB", 2.65625f);
    // The divA output that steps the random voltage is also voice 0's envelope trigger in clocked
    // variants (divAOut + 0 in the loop), so each new pitch lands with a new note.
    record.addCable ("penA", Pulsar::divAOut, "souA", UncertaintyDrive::qrvPulseIn);

    // Per-voice values indexed by w: index 0 is the Paradox voice on gate channel 1, index 1 is
    // osc1 on channel 2.
    const float freeAttack[2] { 2.1f, 1.4f }, clockDecay[2] { 0.48f, 0.22f }, freeDecay[2] { 3.9f, 2.8f };
    for (int w = 0; w < 2; ++w)
    {
        // The suffix "1" or "2" picks the envelope and gate channel for this voice in the
        // parameter ids.
        const auto n = juce::String (w + 1);
        // Clocked variants use mode 0 with a 1 ms attack and short decays. The rest use mode 2
        // with the slower freeAttack and freeDecay pairs.
        record.setParam ("envA" + n + ".mode", clocked ? 0.0f : 2.0f);
        record.setParam ("envA" + n + ".attack", clocked ? 0.001f : freeAttack[w]);
        record.setParam ("envA" + n + ".decay", clocked ? clockDecay[w] : freeDecay[w]);
        record.setParam ("lpgA" + n + ".mode", 1);
        record.setParam ("lpgA" + n + ".level", 0);

        if (w == 0)
            record.addCable ("pdxA", Paradox::finalOut, "lpgA", IrisGate::in1);
        else
            record.addCable ("osc1", WaveformReactor::finalOut, "lpgA", IrisGate::in2);
        // Adding w to env1, cv1, divAOut, trig1, out1, in1, inA and inL relies on each module's
        // ports being numbered one after another. Voice 1 therefore lands on the second port of
        // each pair.
        record.addCable ("envA", ThrusterArray::env1 + w, "lpgA", IrisGate::cv1 + w);
        if (clocked)
            record.addCable ("penA", Pulsar::divAOut + w, "envA", ThrusterArray::trig1 + w);
        // Each gate output goes dry to the output bridge and in parallel to the delay and the
        // reverb, on the channel matching the voice.
        record.addCable ("lpgA", IrisGate::out1 + w, "out", Bridge::in1 + w);
        record.addCable ("lpgA", IrisGate::out1 + w, "dlyA", TimeRift::inA + w);
        record.addCable ("lpgA", IrisGate::out1 + w, "revA", VoidChamber::inL + w);
    }

    // Only the first two values depend on the variant: 3.1 and 0.38 for clocked variants, 6.0 and
    // 0.3 for free ones.
    record.addOutputStage (clocked ? 3.1f : 6.0f, clocked ? 0.38f : 0.3f, 7, 5.8f);
    record.setParam ("out.master", 7.5f);
    record.setParam ("out.lev2", 4.5f);

    // Replaces the whole table row with the finished record.
    row = std::move (record);
}

//==============================================================================================
void buildKettlemarshRack (FactoryPatch& row, int a)
{
    // Tempo rises by 7 per variant: 96 at a = 0 up to 131 at a = 5.
    const auto t = 96.0f + 7.0f * (float) a;
    // Only variant 3 gets the longer envelope values, the band-pass filter modes and its own
    // output stage.
    const auto longRow = a == 3;

    auto record = freshRecord (row, "Kettlemarsh");
    record.tempo = t;
    record.description = kettlemarshDescriptions[a];
    record.placeModules ({ { "atlA", 1 },
                           { "pdxA", 2 },
                           { "atlB", 1 },
                           { "casA", 1 },
                           { "envA", 1 },
                           { "lpgA", 1 },
                           { "seq", 2 },
                           { "penA", 1 },
                           { "mmA", 1 },
                           { "dlyA", 1 },
                           { "revA", 1 },
                           { "out", 1 } });

    // One model number per variant, read by index a for the first Atlas voice.
    const int models[6] { 24, 40, 38, 37, 28, 17 };
    // The fifth value grows with the variant, from 3.2 at a = 0 to 5.2 at a = 5. For a = 3 the
    // seventh and eighth values rise from 0.002 and 0.6 to 0.07 and 2.1, and the last drops from
    // 3000 to 2100.
    record.addVoice ("atlA", 0, models[a], 130.8128f, 0.4f * (float) a + 3.2f, 3.5f, longRow ? 0.07f : 0.002f,
                     longRow ? 2.1f : 0.6f, false, longRow ? 2100.0f : 3000.0f);
    // The Paradox model cycles 0, 1, 2, 0, 1, 2 over the six variants, and its 65.4064 Hz is
    // exactly half the first voice's 130.8128 Hz.
    record.addVoice ("pdxA", 1, a % 3, 65.4064f, 2.5f, 3.0f, 0.004f, longRow ? 1.8f : 0.4f, false, 1100);
    // The accent voice's frequency climbs 27 Hz per variant, from 185 Hz at a = 0 to 320 Hz at a =
    // 5, with the same model 33 in every variant.
    record.addVoice ("atlB", 2, 33, 27.0f * (float) a + 185.0f, 2.5f, 3.0f, 0.001f, 0.1f, false, 3000);
    record.setParam ("atlB.level", 2.4f);

    // Variant 4 alone gets root 2 and scale 10; every other variant shares root 7 and scale 2.
    // Both lanes take the same pair so melody and bass stay in one key.
    const auto root = a == 4 ? 2 : 7;
    const auto scale = a == 4 ? 10 : 2;
    // Lane 0 takes melody pattern 2a (0, 2, ..., 10) at twice the beat rate and 16 steps, except 8
    // for a = 1. Lane 1 below takes bass pattern a mod 4 with 7 steps, except 5 for a = 1, which
    // gives the 8 against 5 and 16 against 7 cycles.
    record.addSequencerLane (0, "atlA", 0, root, scale, t / 60.0f * 2.0f, a == 1 ? 8 : 16, melody (2 * a), 55, 0.014f);
    record.addSequencerLane (1, "pdxA", 1, root, scale, t / 60.0f, a == 1 ? 5 : 7, bassPattern (a % 4), 65, 0.022f);

    // Both lanes advance only on the clock pulses cabled below.
    record.setParam ("seqA.run", 0);
    record.setParam ("seqB.run", 0);

    record.setParam ("penA.run", 1);
    // The clock runs at four times the beat rate: 6.4 at a = 0 (96 BPM).
    record.setParam ("penA.rate", t / 60.0f * 4.0f);
    record.setParam ("penA.set", 0);
    record.setParam ("penA.divA", 0.15625f);
    record.setParam ("penA.divB", 1.40625f);
    // Variant 4 lowers density and variant 2 changes rule and limit; these feed the tock and
    // ratchet outputs those two variants tap below.
    record.setParam ("penA.density", a == 4 ? 5.5f : 8.0f);
    record.setParam ("penA.rule", a == 2 ? 3.0f : 0.0f);
    record.setParam ("penA.limit", a == 2 ? 5.0f : 2.0f);
    // Variant 2 strikes the accent from the ratchet output. Every other variant uses divB, which
    // also clocks the bass lane, so there the metal voice sounds on every bass step.
    const auto accent = a == 2 ? Pulsar::ratchetOut : Pulsar::divBOut;
    // Variant 4 steps the melody lane from the probabilistic tock output rather than divA, so its
    // lane A advances irregularly.
    record.addCable ("penA", a == 4 ? Pulsar::tockOut : Pulsar::divAOut, "seq", FlightPath::clkA);
    record.addCable ("penA", Pulsar::divBOut, "seq", FlightPath::clkB);
    record.addCable ("penA", accent, "atlB", Atlas::triggerIn);
    // The same accent pulse triggers the metal voice and envelope channel 3, keeping the two in
    // step.
    record.addCable ("penA", accent, "envA", ThrusterArray::trig3);

    record.setParam ("mmA1.type", 4);
    record.setParam ("mmA1.k1", longRow ? 1.8f : 3.0f);
    record.setParam ("mmA1.k2", 2.2f);
    record.setParam ("mmA2.type", 1);
    record.setParam ("mmA2.k1", 4);
    record.setParam ("mmA2.k2", 6);
    // Channel 1's output feeds channel 2's input, so the two utility channels process in series.
    // Only channel 2's result reaches the filter cutoff and the first voice's colour input.
    record.addCable ("mmA", Bulkhead::out1, "mmA", Bulkhead::in2);
    record.addCable ("mmA", Bulkhead::out2, "casA", Cascade::cutoffA);
    record.addCable ("mmA", Bulkhead::out2, "atlA", Atlas::colourIn);

    // Only the long variant sets filter modes and resonances. The other five leave the filter at
    // whatever the placed modules start with.
    if (longRow)
    {
        record.setParam ("casA1.mode", 1);
        record.setParam ("casA2.mode", 3);
        record.setParam ("casA1.resonance", 2);
        record.setParam ("casA2.resonance", 1.5f);
        record.addOutputStage (5.2f, 0.3f, 7, 5.5f);
    }
    else
    {
        // Variant 4 gets 0.4 where the others get 0.3, and variant 2 gets 9 where the others get
        // 7.
        record.addOutputStage (2.4f, a == 4 ? 0.4f : 0.3f, a == 2 ? 9 : 7, 5.5f);
    }
    record.setParam ("out.master", 9);

    // Replaces the whole table row with the finished record.
    row = std::move (record);
}
} // namespace

//==============================================================================================
void buildStyleRacks (std::vector<FactoryPatch>& rows)
{
    // Indexing with operator[] is unchecked, so the six Ebbermoor and six Kettlemarsh rows must
    // already be in the vector. buildFactoryPatches appends both name-only groups just before
    // calling this.
    for (int v = 0; v < 6; ++v)
        buildEbbermoorRack (rows[(size_t) (ebbermoorRow + v)], v);
    for (int a = 0; a < 6; ++a)
        buildKettlemarshRack (rows[(size_t) (kettlemarshRow + a)], a);
}

} // namespace tulvex::factory
