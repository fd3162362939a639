// The hand-shaped Atlas and Paradox racks through the Cascade: the Smart Sessions rows (a clock,
// a sequencer or nothing driving two filtered voices) and the New Horizons rows in two forms.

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
#include "modules/VoidChamber.h"

namespace tulvex::factory
{
namespace
{
// Keys starting with pdx are Paradox oscillators; every other key passed to these helpers is
// treated as an Atlas.
bool isParadox (const juce::String& key)
{
    return key.startsWith ("pdx");
}

int oscOut (const juce::String& key)
{
    return isParadox (key) ? (int) Paradox::finalOut : (int) Atlas::out;
}

// Stage voltage of a degree in the seven-note scales these racks play.
float heptatonicVolts (int degree)
{
    // Fixes the scale length at seven whatever the sequencer's scale parameter says; every caller
    // in this file also sets .scale to 2.
    return stageVolts (degree, 7);
}

// Gate channel `voice` of a filtered strip: oscillator into the gate, the gate into Cascade
// channel `voice` whose cutoff follows envelope channel `cutoffEnvelope`, and the filter to the
// Bridge and both effects.
void addFilteredStrip (FactoryPatch& row, const juce::String& osc, int voice, int cutoffEnvelope, bool reverbFirst)
{
    // cutoffEnvelope can differ from voice, so the gate and the filter sweep may follow different
    // envelopes; the loom racks use p + 2. reverbFirst changes only the order in which the two
    // send cables are appended.
    row.addCable (osc, oscOut (osc), "lpgA", IrisGate::in1 + voice);
    row.addCable ("envA", ThrusterArray::env1 + voice, "lpgA", IrisGate::cv1 + voice);
    row.addCable ("lpgA", IrisGate::out1 + voice, "casA", Cascade::inA + voice);
    row.addCable ("envA", ThrusterArray::env1 + cutoffEnvelope, "casA", Cascade::cutoffA + voice);
    row.addCable ("casA", Cascade::outA + voice, "out", Bridge::in1 + voice);
    if (reverbFirst)
    {
        row.addCable ("casA", Cascade::outA + voice, "revA", VoidChamber::inL + voice);
        row.addCable ("casA", Cascade::outA + voice, "dlyA", TimeRift::inA + voice);
    }
    else
    {
        row.addCable ("casA", Cascade::outA + voice, "dlyA", TimeRift::inA + voice);
        row.addCable ("casA", Cascade::outA + voice, "revA", VoidChamber::inL + voice);
    }
}

// Delay returns before reverb returns, left then right within each.
void addCrossedReturns (FactoryPatch& row)
{
    // These are the same four return cables as FactoryPatch::addOutputStage, in a different order.
    row.addCable ("dlyA", TimeRift::outA, "out", Bridge::in3);
    row.addCable ("dlyA", TimeRift::outB, "out", Bridge::in4);
    row.addCable ("revA", VoidChamber::outL, "out", Bridge::in3);
    row.addCable ("revA", VoidChamber::outR, "out", Bridge::in4);
}

// The two voice channels are panned to mirror positions, -pan and +pan, and the effect returns go
// hard left and right. Both return channels share the returns level.
void addBridge (FactoryPatch& row, float master, float lev1, float lev2, float returns, float pan)
{
    row.setParam ("out.master", master);
    row.setParam ("out.lev1", lev1);
    row.setParam ("out.lev2", lev2);
    row.setParam ("out.lev3", returns);
    row.setParam ("out.lev4", returns);
    row.setParam ("out.pan1", -pan);
    row.setParam ("out.pan2", pan);
    row.setParam ("out.pan3", -1);
    row.setParam ("out.pan4", 1);
}

// Sequencer lane cables: pitch, gate to the envelope and, for an Atlas, its trigger.
void addLaneCables (FactoryPatch& row, int lane, const juce::String& osc, int envelope)
{
    // These cables repeat addSequencerLane's cabling without writing any lane parameters; lane 1's
    // ports are two indices past lane 0's.
    row.addCable ("seq", FlightPath::cvA + 2 * lane, osc,
                  isParadox (osc) ? (int) Paradox::pitchIn : (int) Atlas::pitchIn);
    row.addCable ("seq", FlightPath::pulseA + 2 * lane, "envA", ThrusterArray::trig1 + envelope);
    if (! isParadox (osc))
        row.addCable ("seq", FlightPath::pulseA + 2 * lane, osc, Atlas::triggerIn);
}

//==============================================================================================
// Rows 112-119.
struct SessionRow
{
    // BPM. It is written to the record's tempo and scales the sequencer, clock and delay rates.
    float tempo;
    const char* description;
};

// Indexed by k, the row's offset from smartSessionsRow: eight entries for rows 112-119.
const SessionRow sessionRows[] {
    { 98, "Atlas particles and Paradox memory metal interlock at /3 and /5. Cascade trims the edges; stereo echoes "
          "leave space between impacts." },
    { 64, "Two self-cycling voices, a triple saw and a low Paradox sine, breathe slowly through open ladder filters "
          "into a long room." },
    { 104, "A five-step bell phrase and a seven-step Paradox bass drift in and out of phase over the utility bay's "
           "slow sweep." },
    { 82, "Bowed Atlas strings glide an octave down over a deep Paradox bass, both at a walking pace in a warm room." },
    { 114, "Metallic Atlas hits and a hard-synced Paradox buzz fire on a /3 and /7 clock; the band-pass filter keeps "
           "them apart." },
    { 91, "Swung kicks of Atlas metal and Paradox memory tones ring on a /4 and /5 clock through darkly damped "
          "echoes." },
    { 124, "A plucked twelve-step melody races over a two-octave-down Paradox bass, filtered and panned apart." },
    { 96, "Wave-map chords and a Paradox reed trade sixteen-step phrases with long ping-pong echoes." },
};

// Each row takes one of three drives. Rows k 0, 4 and 5 are clocked by the Pulsar, k 1 runs free
// on cycling envelopes, and the other four are sequenced by the Flight Path. The finished record
// replaces the row and keeps only its name and category.
void buildSmartSessionsRack (FactoryPatch& row, int k)
{
    const auto& in = sessionRows[k];
    const auto clocked = k == 0 || k == 4 || k == 5;
    const auto free = k == 1;
    const auto sequenced = ! clocked && ! free;
    const auto t = in.tempo;

    auto record = freshRecord (row, row.category);
    record.tempo = t;
    record.description = in.description;

    // Modules are placed one after another through placeModule; penA and seq are placed only in
    // the rows that cable them.
    int cursor = 0;
    record.placeModule ("atlA", 1, cursor);
    record.placeModule ("pdxA", 2, cursor);
    for (const auto* key : { "casA", "envA", "lpgA" })
        record.placeModule (key, 1, cursor);
    if (clocked)
        record.placeModule ("penA", 1, cursor);
    if (sequenced)
        record.placeModule ("seq", 2, cursor);
    for (const auto* key : { "mmA", "dlyA", "revA", "out" })
        record.placeModule (key, 1, cursor);
    // Fixed by hand at 18, unlike placeModules, which derives the size from where the cursor ends.
    record.rackSize = 18;

    // The free row gets the loudest master (7.8 against 7.3). Rows 3 and 6, whose Paradox is
    // transposed lowest, get a quieter second channel.
    addBridge (record, free ? 7.8f : 7.3f, 7, k == 3 || k == 6 ? 5.8f : 6.5f, free ? 6.0f : 5.5f, 0.3f);

    const int models[8] { 45, 9, 39, 40, 32, 33, 28, 38 };
    record.setParam ("atlA.model", (float) models[k]);
    // Clocked rows tune the Atlas to 240, except row 4 at 330; the rest use 261.6256.
    record.setParam ("atlA.coarse", k == 4 ? 330.0f : clocked ? 240.0f : 261.6256f);
    record.setParam ("atlA.level", 6.5f);
    record.setParam ("atlA.transpose", k == 3 ? -12.0f : 0.0f);
    record.setParam ("atlA.timbre", free ? 2.4f : k == 5 ? 3.0f : 4.2f);
    record.setParam ("atlA.colour", free ? 3.2f : k == 3 ? 4.0f : 4.5f);
    record.setParam ("atlA.timbreCv", 0.15f);
    record.setParam ("atlA.colourCv", 0.08f);

    record.setParam ("pdxA.coarse", clocked ? 180.0f : 261.6256f);
    record.setParam ("pdxA.level", 6.5f);
    // Rows 3 and 6 transpose the Paradox by -24 and the free row by -12; the others leave it at 0.
    record.setParam ("pdxA.transpose", k == 3 || k == 6 ? -24.0f : free ? -12.0f : 0.0f);
    record.setParam ("pdxA.tableA", k == 0 || k == 5 ? 5.0f : free ? 0.0f : k == 3 || k == 6 ? 1.0f : 2.0f);
    record.setParam ("pdxA.tableB", k == 0 || k == 5 ? 7.0f : free ? 3.0f : 4.0f);
    record.setParam ("pdxA.warp", clocked ? 0.6f : 0.2f);
    record.setParam ("pdxA.morph", free ? 3.0f : 5.0f);
    // Only row 4 switches range off and turns tracking and sync on, with an 880 modulator, for the
    // hard-synced buzz in its description.
    record.setParam ("pdxA.range", k == 4 ? 0.0f : 1.0f);
    record.setParam ("pdxA.track", k == 4 ? 1.0f : 0.0f);
    record.setParam ("pdxA.sync", k == 4 ? 1.0f : 0.0f);
    record.setParam ("pdxA.modfreq", k == 4 ? 880.0f : free ? 28.0f : 44.0f);
    record.setParam ("pdxA.index", clocked ? 0.7f : free ? 1.2f : 0.5f);
    record.setParam ("pdxA.pitchMod", 0);
    record.setParam ("pdxA.warpMod", clocked ? 1.0f : 0.0f);
    record.setParam ("pdxA.morphMod", 1);

    // A slow utility-bay sweep on both oscillators and the first filter.
    record.setParam ("mmA1.type", 4);
    record.setParam ("mmA1.k1", free ? 2.4f : 3.1f);
    record.setParam ("mmA1.k2", 1.8f);
    record.setParam ("mmA2.type", 1);
    record.setParam ("mmA2.k1", 2);
    record.setParam ("mmA2.k2", 3);
    // mmA out1 feeds back into mmA in2, so the second unit is driven by the first. out2 then
    // sweeps only the first Cascade channel and the Paradox morph, while out1 moves the Atlas
    // timbre.
    record.addCable ("mmA", Bulkhead::out1, "mmA", Bulkhead::in2);
    record.addCable ("mmA", Bulkhead::out2, "casA", Cascade::cutoffA);
    record.addCable ("mmA", Bulkhead::out1, "atlA", Atlas::timbreIn);
    record.addCable ("mmA", Bulkhead::out2, "pdxA", Paradox::morphIn);

    // Lead melodies of 16 degrees, read stage by stage without wrapping. Only the sequenced rows
    // 2, 3, 6 and 7 have one, and only those rows read it.
    const std::vector<int> leadPatterns[8] {
        {}, {}, { 0, 2, 4, 7, 5, 4, 2, 0, 0, 3, 5, 7, 5, 3, 2, 0 }, { 0, 0, 3, 3, 5, 5, 4, 4, 0, 0, 3, 3, 5, 5, 4, 4 },
        {}, {}, { 0, 4, 2, 5, 7, 4, 2, 0, 3, 5, 2, 4, 0, 4, 7, 5 }, { 0, 2, 4, 2, 7, 5, 4, 0, 3, 5, 7, 5, 4, 2, 1, 0 },
    };
    // Eight bass degrees that lane 1 plays twice across its 16 stages.
    const int bass[8] { 0, 0, 4, 0, 3, 3, 5, 4 };
    // Lane step counts per row. The zero entries belong to rows that are not sequenced and are
    // never read, which matters because m % steps below would divide by zero.
    const int laneSteps[8][2] { {}, {}, { 5, 7 }, { 8, 8 }, {}, {}, { 12, 8 }, { 16, 16 } };
    const int roots[8] { 0, 0, 2, 5, 0, 0, 9, 7 };

    const char* const oscs[2] { "atlA", "pdxA" };
    // o selects the voice: the Atlas on gate, envelope and filter channel 1, the Paradox on
    // channel 2.
    for (int o = 0; o < 2; ++o)
    {
        const auto n = juce::String (o + 1);
        const float freeAttack[2] { 2.3f, 3.6f }, freeDecay[2] { 3.8f, 5.2f }, clockDecay[2] { 1.2f, 0.45f };
        const float slowAttack[2] { 0.22f, 0.015f };

        record.setParam ("envA" + n + ".mode", free ? 2.0f : 0.0f);
        // The free row swells slowly on cycling envelopes and row 3 gets softer attacks for its
        // bowed strings. All other rows attack in 0.003 s.
        record.setParam ("envA" + n + ".attack", free ? freeAttack[o] : k == 3 ? slowAttack[o] : 0.003f);
        record.setParam ("envA" + n + ".decay", free               ? freeDecay[o]
                                                : clocked          ? clockDecay[o]
                                                : k == 3 && o == 0 ? 3.6f
                                                                   : 1.0f);
        record.setParam ("lpgA" + n + ".mode", 0);
        record.setParam ("lpgA" + n + ".level", 0);
        // Clocked rows put the two filters in different modes (2 for the Atlas, 1 for the
        // Paradox); the other rows use mode 0 on both.
        record.setParam ("casA" + n + ".mode", clocked ? (o == 0 ? 2.0f : 1.0f) : 0.0f);
        // The Paradox filter always sits at 1400. The Atlas filter closes to 180 in clocked rows
        // and opens to 3400 elsewhere.
        record.setParam ("casA" + n + ".cutoff", o == 1 ? 1400.0f : clocked ? 180.0f : 3400.0f);
        record.setParam ("casA" + n + ".resonance", clocked ? 1.8f : 1.2f);
        record.setParam ("casA" + n + ".drive", 0.7f);
        record.setParam ("casA" + n + ".cv", o == 0 ? 0.12f : 0.08f);
        record.setParam ("casA" + n + ".level", 9);
        // Each voice's cutoff follows its own envelope, and the delay send is cabled before the
        // reverb send.
        addFilteredStrip (record, oscs[o], o, o, false);

        if (clocked)
        {
            // Voice 0 is triggered from divAOut and voice 1 from the port after it. The Atlas also
            // takes its trigger input from the first divider output.
            record.addCable ("penA", Pulsar::divAOut + o, "envA", ThrusterArray::trig1 + o);
            if (o == 0)
                record.addCable ("penA", Pulsar::divAOut, "atlA", Atlas::triggerIn);
        }

        if (sequenced)
        {
            const juce::String s = o == 0 ? "seqA" : "seqB";
            const auto steps = laneSteps[k][o];
            record.setParam (s + ".run", 1);
            // t / 60 is beats per second. Row 2 at 104 BPM runs its lead at about 3.47 and its
            // bass at about 1.73, and row 3 runs both lanes at half a stage per beat.
            record.setParam (s + ".rate", t / 60.0f * (k == 3 ? 0.5f : o == 0 ? 2.0f : 1.0f));
            record.setParam (s + ".steps", (float) steps);
            record.setParam (s + ".quant", 1);
            record.setParam (s + ".root", (float) roots[k]);
            record.setParam (s + ".scale", 2);
            record.setParam (s + ".glide", k == 3 ? 0.08f : 0.015f);
            record.setParam (s + ".gate", k == 3 ? 85.0f : 45.0f);
            for (int m = 0; m < 16; ++m)
            {
                const auto degree = o == 0 ? leadPatterns[k][(size_t) m] : bass[m % 8];
                // Outside row 3, a stage rests when it closes a steps-long cycle, and the lead
                // also rests whenever m % 8 == 3. Row 2's 5-step lead rests at stages 3, 4, 9, 11
                // and 14, and its 7-step bass at 6 and 13. Pitches still come straight from the
                // patterns, so only the rests follow steps.
                const auto rest = k != 3 && (m % steps + 1 == steps || (o == 0 && m % 8 == 3));
                record.setParam (s + ".s" + juce::String (m + 1), heptatonicVolts (degree));
                record.setParam (s + ".play" + juce::String (m + 1), rest ? 0.0f : 1.0f);
            }
            addLaneCables (record, o, oscs[o], o);
        }
    }

    if (clocked)
    {
        // Divider counts per row, filled only for the clocked rows 0, 4 and 5; dividerKnob turns
        // each count into the Pulsar knob value.
        const int divisors[8][2] { { 3, 5 }, {}, {}, {}, { 3, 7 }, { 4, 5 } };
        record.setParam ("penA.run", 1);
        // The clock runs four pulses per beat, so row 0 at 98 BPM gets a rate of about 6.53.
        record.setParam ("penA.rate", t / 60.0f * 4.0f);
        record.setParam ("penA.set", 0);
        record.setParam ("penA.density", 10);
        record.setParam ("penA.swing", k == 5 ? 2.0f : 0.0f);
        record.setParam ("penA.divA", dividerKnob (divisors[k][0]));
        record.setParam ("penA.divB", dividerKnob (divisors[k][1]));
    }

    record.setParam ("dlyA.sync", 1);
    record.setParam ("dlyA.tempo", t);
    record.setParam ("dlyA.divA", 7);
    // Only row 7 sets the second delay division to 5; the other rows use 8.
    record.setParam ("dlyA.divB", k == 7 ? 5.0f : 8.0f);
    record.setParam ("dlyA.pingpong", 1);
    record.setParam ("dlyA.fb", free ? 0.38f : k == 7 ? 0.46f : 0.32f);
    record.setParam ("dlyA.mix", 1);
    record.setParam ("dlyA.damp", k == 5 ? 2800.0f : 4600.0f);
    record.setParam ("dlyA.moddepth", 0.3f);
    record.setParam ("revA.mix", 1);
    // The free row gets the longest reverb at 7 and row 3 gets 4.8. Clocked rows get the shortest
    // at 2.5, and the other sequenced rows 3.2.
    record.setParam ("revA.decay", free ? 7.0f : k == 3 ? 4.8f : clocked ? 2.5f : 3.2f);
    record.setParam ("revA.size", free ? 1.3f : 1.05f);
    record.setParam ("revA.damp", 4200);
    record.setParam ("revA.pre", 0.035f);
    addCrossedReturns (record);

    // Replaces the whole row; nothing of the old record survives except what freshRecord copied.
    row = std::move (record);
}

//==============================================================================================
// Rows 120-127. The builder's own names of rows 120 and 125 are replaced by the final pass.
const char* const horizonsDescriptions[8] {
    "Wide saw cloud and harmonic air through two slowly opening ladder filters.",
    "A struck bell voice climbs an eight-step minor stair with short echoes.",
    "Bowed and blown Atlas voices, a fifth apart, swell as a wordless choir.",
    "A glassy Paradox table and a harmonic Atlas voice ripple like reflections on water.",
    "Paradox memory tables replay a looping eight-step figure, clipped by fast envelopes.",
    "Resonant ladder filters ride slow swells of triple saw and saw swarm, low and heavy.",
    "Two notch filters carve moving gaps into a swarm and a harmonic drone.",
    "A Paradox lead and an FM voice lock their phrases over a steady kick.",
};

void buildNewHorizonsRack (FactoryPatch& row, int k)
{
    // Row 4 runs at 94 BPM, row 7 at 116 and the rest at 92.
    const auto t = k == 4 ? 94.0f : k == 7 ? 116.0f : 92.0f;
    const auto sequenced = k == 1 || k == 4 || k == 7;
    // Rows 3, 4 and 7 lead with the Paradox, and rows 1 and 4 have one voice only. In row 7 the
    // second voice is atlA, because atlB is the kick added below.
    const juce::String voice0 = k == 3 || k == 4 || k == 7 ? "pdxA" : "atlA";
    const auto twoVoices = k != 1 && k != 4;
    const juce::String voice1 = k == 7 ? "atlA" : "atlB";

    auto record = freshRecord (row, row.category);
    record.tempo = t;
    record.description = horizonsDescriptions[k];

    // The Paradox is two spaces wide; placeModules then picks rackSize 12 or 18 from where the
    // cursor ends.
    std::vector<std::pair<juce::String, int>> layout { { voice0, isParadox (voice0) ? 2 : 1 } };
    if (twoVoices)
        layout.push_back ({ voice1, 1 });
    layout.insert (layout.end(), { { "casA", 1 }, { "envA", 1 }, { "lpgA", 1 } });
    if (sequenced)
        layout.push_back ({ "seq", 2 });
    if (k == 7)
        layout.insert (layout.end(), { { "atlB", 1 }, { "penA", 1 } });
    layout.insert (layout.end(), { { "dlyA", 1 }, { "revA", 1 }, { "out", 1 } });
    record.placeModules (layout);

    addBridge (record, k == 7 ? 6.0f : 9.0f, 8, 8, 6, 0.28f);

    for (int o = 0; o < (twoVoices ? 2 : 1); ++o)
    {
        const auto& key = o == 0 ? voice0 : voice1;
        const auto n = juce::String (o + 1);
        record.setParam (key + ".coarse", 261.6256f);
        record.setParam (key + ".level", 6.5f);
        // The second voice is transposed by 7, and the two voices are detuned by 0.03 in opposite
        // directions.
        record.setParam (key + ".transpose", o == 1 ? 7.0f : 0.0f);
        record.setParam (key + ".fine", o == 1 ? 0.03f : -0.03f);
        record.setParam ("lpgA" + n + ".mode", 0);
        record.setParam ("lpgA" + n + ".level", 0);
        // Sequenced rows fire short envelopes from the lanes. The others cycle slow envelopes by
        // themselves, the second voice slower than the first.
        record.setParam ("envA" + n + ".mode", sequenced ? 0.0f : 2.0f);
        record.setParam ("envA" + n + ".attack", sequenced ? 0.003f : o == 0 ? 1.4f : 2.2f);
        record.setParam ("envA" + n + ".decay", sequenced ? 0.7f : o == 0 ? 2.8f : 3.6f);
        record.setParam ("casA" + n + ".mode", k == 6 ? 3.0f : 0.0f);
        // Cutoff per voice: row 5 sits lowest at 500 and 900, row 6 at 800 and 2200, and the rest
        // at 2400 and 3800.
        const float cutoffs[2] { k == 5   ? 500.0f
                                 : k == 6 ? 800.0f
                                          : 2400.0f,
                                 k == 5   ? 900.0f
                                 : k == 6 ? 2200.0f
                                          : 3800.0f };
        record.setParam ("casA" + n + ".cutoff", cutoffs[o]);
        // Row 6's mode-3 filters run without resonance; row 5 sets resonance, drive and envelope
        // depth highest.
        record.setParam ("casA" + n + ".resonance", k == 5 ? 4.0f : k == 6 ? 0.0f : 1.3f);
        record.setParam ("casA" + n + ".drive", k == 5 ? 2.0f : 0.6f);
        record.setParam ("casA" + n + ".cv", k == 5 ? 0.25f : 0.12f);
        // The reverb send is cabled before the delay send here, the reverse of the Smart Sessions
        // and loom racks.
        addFilteredStrip (record, key, o, o, true);
        // Lane o drives voice o's pitch and envelope o; in the one-voice rows only lane 0 is
        // cabled.
        if (sequenced)
            addLaneCables (record, o, key, o);

        if (isParadox (key))
        {
            record.setParam (key + ".tableA", k == 4 ? 5.0f : 1.0f);
            record.setParam (key + ".tableB", k == 4 ? 7.0f : 3.0f);
            record.setParam (key + ".warp", k == 4 ? 0.7f : 0.35f);
            record.setParam (key + ".morph", 4);
            record.setParam (key + ".range", 1);
            record.setParam (key + ".track", 0);
            record.setParam (key + ".modfreq", 32);
            record.setParam (key + ".index", 1.7f);
            record.setParam (key + ".morphMod", 1);
            record.setParam (key + ".fm", 0.2f);
            record.setParam (key + ".modfm", -0.15f);
        }
        else
        {
            // Atlas model by row and voice: row 1 uses 32, row 2 29 and 30, row 5 9 and 14, and
            // row 7 25. The remaining rows use 14 for voice 0 and 24 for voice 1.
            const auto model = k == 1   ? 32
                               : k == 2 ? (o == 0 ? 29 : 30)
                               : k == 5 ? (o == 0 ? 9 : 14)
                               : k == 7 ? 25
                                        : (o == 0 ? 14 : 24);
            record.setParam (key + ".model", (float) model);
            record.setParam (key + ".timbre", k == 1 ? 3.2f : 3.7f);
            record.setParam (key + ".colour", o == 1 ? 4.3f : 2.8f);
            record.setParam (key + ".timbreCv", 0.2f);
            // Each Atlas's timbre also follows its own envelope.
            record.addCable ("envA", ThrusterArray::env1 + o, key, Atlas::timbreIn);
        }
    }

    if (sequenced)
    {
        // Stage voltages are written directly rather than through stageVolts. Lane 1 reads three
        // entries ahead: its first stage takes volts[3], 0.85, where lane 0 takes volts[0], 0.
        const float volts[8] { 0.0f, 0.55f, 1.2f, 0.85f, 1.8f, 1.2f, 0.55f, 2.0f };
        // Both lanes are written in every sequenced row, although rows 121 and 124 cable only lane
        // 0.
        for (int lane = 0; lane < 2; ++lane)
        {
            const juce::String s = lane == 0 ? "seqA" : "seqB";
            record.setParam (s + ".run", 1);
            // Lane 0 runs two stages per beat over 8 steps and lane 1 one and a half over 7, so
            // their cycles have different lengths.
            record.setParam (s + ".rate", t / 60.0f * (lane == 0 ? 2.0f : 1.5f));
            record.setParam (s + ".steps", lane == 0 ? 8.0f : 7.0f);
            record.setParam (s + ".quant", 1);
            record.setParam (s + ".root", 2);
            record.setParam (s + ".scale", 2);
            record.setParam (s + ".gate", 35);
            record.setParam (s + ".glide", 0.015f);
            for (int g = 1; g <= 16; ++g)
            {
                record.setParam (s + ".s" + juce::String (g), volts[(g + 3 * lane - 1) % 8]);
                // Stages 8 and 16 are silent in both lanes.
                record.setParam (s + ".play" + juce::String (g), g % 8 == 0 ? 0.0f : 1.0f);
            }
        }
    }

    if (k == 7)
    {
        // A kick on the clock's tick, straight from its gate to the Bridge.
        record.setParam ("atlB.model", 34);
        record.setParam ("atlB.coarse", 75);
        record.setParam ("atlB.level", 5);
        record.setParam ("atlB.timbre", 3);
        record.setParam ("atlB.colour", 4);
        record.setParam ("penA.run", 1);
        // Three ticks per beat: at 116 BPM the rate is 5.8.
        record.setParam ("penA.rate", t / 60.0f * 3.0f);
        record.setParam ("penA.density", 7);
        // The kick uses envelope and gate channel 3, which the two voices leave free.
        record.setParam ("envA3.mode", 0);
        record.setParam ("envA3.attack", 0.001f);
        record.setParam ("envA3.decay", 0.25f);
        record.setParam ("lpgA3.mode", 0);
        record.setParam ("lpgA3.level", 0);
        // One tick both strikes the kick model and fires envelope 3, which opens gate 3.
        record.addCable ("penA", Pulsar::tickOut, "atlB", Atlas::triggerIn);
        record.addCable ("penA", Pulsar::tickOut, "envA", ThrusterArray::trig3);
        record.addCable ("atlB", Atlas::out, "lpgA", IrisGate::in3);
        record.addCable ("envA", ThrusterArray::env3, "lpgA", IrisGate::cv3);
        // The kick shares Bridge input 1 with the first filtered voice and bypasses the Cascade
        // and both effects.
        record.addCable ("lpgA", IrisGate::out3, "out", Bridge::in1);
    }

    record.setParam ("dlyA.sync", 1);
    record.setParam ("dlyA.tempo", t);
    record.setParam ("dlyA.divA", 7);
    record.setParam ("dlyA.divB", 8);
    record.setParam ("dlyA.fb", 0.38f);
    record.setParam ("dlyA.pingpong", 1);
    record.setParam ("dlyA.mix", 1);
    record.setParam ("dlyA.damp", 4200);
    record.setParam ("revA.mix", 1);
    // Sequenced rows get a short reverb of 2.3 and the rest a long one of 6.
    record.setParam ("revA.decay", sequenced ? 2.3f : 6.0f);
    record.setParam ("revA.damp", 4200);
    record.setParam ("revA.size", 1.2f);
    addCrossedReturns (record);

    row = std::move (record);
}

//==============================================================================================
// Rows 128-131: each voice has a second, slowly cycling envelope on its timbre and cutoff.
const char* const loomDescriptions[4] {
    "A low Paradox tone and a sine fifth above breathe on slow envelopes; a notch filter hollows the upper voice.",
    "Vowel and VOSIM voices sing an eight-step minor line through resonant band and high-pass filters.",
    "Clocked particles and metal hits scatter on /3 and /5 through low and notch filters.",
    "A plucked Atlas line and a Paradox bass an octave down play five against seven in A minor.",
};

// Rows g 1 and 3 are sequenced and g 2 is clocked by the Pulsar, while g 0 plays by itself on
// cycling envelopes.
void buildLoomRack (FactoryPatch& row, int g)
{
    const float tempos[4] { 72, 104, 118, 88 };
    const auto t = tempos[g];
    const auto sequenced = g == 1 || g == 3;
    // Voice keys by row: g 0 pairs pdxA with atlB, g 3 pairs atlA with pdxA, and g 1 and 2 use
    // atlA and atlB.
    const juce::String keys[2] { g == 0 ? "pdxA" : "atlA", g == 3 ? "pdxA" : "atlB" };

    auto record = freshRecord (row, row.category);
    record.tempo = t;
    record.description = loomDescriptions[g];

    int cursor = 0;
    for (const auto& key : keys)
        record.placeModule (key, isParadox (key) ? 2 : 1, cursor);
    for (const auto* key : { "casA", "envA", "lpgA" })
        record.placeModule (key, 1, cursor);
    if (sequenced)
        record.placeModule ("seq", 2, cursor);
    if (g == 2)
        record.placeModule ("penA", 1, cursor);
    for (const auto* key : { "dlyA", "revA", "out" })
        record.placeModule (key, 1, cursor);
    // Fixed at 12 by hand, whatever position the cursor reached.
    record.rackSize = 12;

    addBridge (record, g == 2 ? 9.5f : 7.0f, 7.5f, 6.5f, g == 2 ? 4.2f : 5.8f, 0.4f);

    // Per-row filter modes and cutoffs for voices 0 and 1, and the two eight-degree lane melodies.
    const int casModes[4][2] { { 0, 3 }, { 1, 2 }, { 2, 3 }, { 0, 1 } };
    const float cutoffs[4][2] { { 2300, 1400 }, { 950, 280 }, { 420, 1800 }, { 4200, 1500 } };
    const int lanePatterns[2][8] { { 0, 4, 2, 7, 5, 4, 2, 0 }, { 0, 2, 4, 1, 5, 3, 4, 2 } };

    for (int p = 0; p < 2; ++p)
    {
        const auto& key = keys[p];
        const auto n = juce::String (p + 1);
        // m names the slow envelope's parameter channel (envA3 or envA4), and slowEnvelope below
        // is its output port env1 + p + 2, the same channel.
        const auto m = juce::String (p + 3);
        const auto slowEnvelope = ThrusterArray::env1 + p + 2;

        record.setParam (key + ".coarse", g == 2 ? (p == 0 ? 340.0f : 240.0f) : 261.6256f);
        // Row g 0 transposes its voices by -12 and +7, and g 3 drops its Paradox bass by 12.
        record.setParam (key + ".transpose", g == 0 ? (p == 0 ? -12.0f : 7.0f) : g == 3 && p == 1 ? -12.0f : 0.0f);
        record.setParam (key + ".level", 6.5f);

        if (isParadox (key))
        {
            // q is false only for g 0's low Paradox, which takes tracking, pitch modulation and a
            // 660 modulator instead of the wavetable settings that g 3's Paradox gets.
            const auto q = g > 0;
            record.setParam (key + ".tableA", q ? 2.0f : 0.0f);
            record.setParam (key + ".tableB", q ? 4.0f : 3.0f);
            record.setParam (key + ".warp", q ? 0.35f : 0.22f);
            record.setParam (key + ".morph", q ? 5.5f : 2.4f);
            record.setParam (key + ".range", q ? 1.0f : 0.0f);
            record.setParam (key + ".track", q ? 0.0f : 1.0f);
            record.setParam (key + ".modfreq", q ? 40.0f : 660.0f);
            record.setParam (key + ".index", q ? 1.2f : 0.32f);
            record.setParam (key + ".pitchMod", q ? 0.0f : 1.0f);
            record.setParam (key + ".morphMod", q ? 1.0f : 0.0f);
            record.addCable ("envA", slowEnvelope, key, Paradox::morphIn);
        }
        else
        {
            const int models[4][2] { { 12, 12 }, { 22, 21 }, { 45, 33 }, { 28, 28 } };
            record.setParam (key + ".model", (float) models[g][p]);
            record.setParam (key + ".timbre", g == 2 ? (p == 0 ? 2.0f : 3.5f) : g == 3 ? 3.0f : 3.6f);
            record.setParam (key + ".colour", g == 2 ? (p == 0 ? 4.5f : 3.0f) : g == 3 ? 5.2f : 4.2f);
            record.setParam (key + ".timbreCv", g == 2 ? 0.12f : 0.2f);
            record.setParam (key + ".colourCv", 0.13f);
            record.addCable ("envA", slowEnvelope, key, Atlas::timbreIn);
            // The slow envelope moves the Atlas timbre, while the voice's own fast envelope moves
            // its colour.
            record.addCable ("envA", ThrusterArray::env1 + p, key, Atlas::colourIn);
        }

        record.setParam ("lpgA" + n + ".mode", 0);
        record.setParam ("lpgA" + n + ".level", 0);
        const float slowAttack[2] { 2.1f, 3.2f }, slowDecay[2] { 3.5f, 4.8f }, clockDecay[2] { 0.42f, 0.24f },
            stepDecay[2] { 0.8f, 1.1f };
        // Only g 0 cycles the fast envelopes; g 1 and 3 have them fired by the sequencer and g 2
        // by the Pulsar.
        record.setParam ("envA" + n + ".mode", g == 0 ? 2.0f : 0.0f);
        record.setParam ("envA" + n + ".attack", g == 0 ? slowAttack[p] : g == 1 ? 0.025f : 0.0015f);
        record.setParam ("envA" + n + ".decay", g == 0   ? slowDecay[p]
                                                : g == 1 ? 0.65f
                                                : g == 2 ? clockDecay[p]
                                                         : stepDecay[p]);
        record.setParam ("envA" + m + ".mode", 2);
        record.setParam ("envA" + m + ".attack", p == 0 ? 3.8f : 2.7f);
        record.setParam ("envA" + m + ".decay", p == 0 ? 2.9f : 4.1f);

        const auto mode = casModes[g][p];
        record.setParam ("casA" + n + ".mode", (float) mode);
        record.setParam ("casA" + n + ".cutoff", cutoffs[g][p]);
        // Mode 3 filters get no resonance; otherwise g 1 is the most resonant.
        record.setParam ("casA" + n + ".resonance", mode == 3 ? 0.0f : g == 1 ? 2.4f : 1.4f);
        record.setParam ("casA" + n + ".drive", 0.8f);
        // The second voice's envelope depth is negative, so its cutoff moves opposite to the slow
        // envelope.
        record.setParam ("casA" + n + ".cv", p == 0 ? 0.14f : -0.08f);
        record.setParam ("casA" + n + ".level", 9);
        // The gate follows envelope p while the cutoff follows slow envelope p + 2.
        addFilteredStrip (record, key, p, p + 2, false);

        if (sequenced)
        {
            const juce::String s = p == 0 ? "seqA" : "seqB";
            // Stages index lanePatterns by stage % steps, so steps must stay within its eight
            // entries. g 3's lane 0 with 5 steps plays degrees 0, 4, 2, 7, 5 and starts over at
            // stage 5.
            const auto steps = g == 1 ? 8 : p == 0 ? 5 : 7;
            record.setParam (s + ".run", 1);
            // Lane 0 runs two stages per beat; lane 1 runs one per beat in g 1 and one and a half
            // in g 3.
            record.setParam (s + ".rate", t / 60.0f * (p == 0 ? 2.0f : g == 1 ? 1.0f : 1.5f));
            record.setParam (s + ".steps", (float) steps);
            record.setParam (s + ".quant", 1);
            record.setParam (s + ".root", g == 1 ? 5.0f : 9.0f);
            record.setParam (s + ".scale", 2);
            record.setParam (s + ".gate", g == 1 ? 60.0f : 25.0f);
            record.setParam (s + ".glide", g == 1 ? 0.04f : 0.0f);
            for (int stage = 0; stage < 16; ++stage)
            {
                record.setParam (s + ".s" + juce::String (stage + 1), heptatonicVolts (lanePatterns[p][stage % steps]));
                // g 1 rests on stages 8 and 16; g 3 plays every stage.
                record.setParam (s + ".play" + juce::String (stage + 1), g == 1 && stage % 8 == 7 ? 0.0f : 1.0f);
            }
            addLaneCables (record, p, key, p);
        }

        if (g == 2)
        {
            // Both keys are Atlas in g 2, so each voice takes its envelope and Atlas trigger from
            // its own divider output.
            record.addCable ("penA", Pulsar::divAOut + p, "envA", ThrusterArray::trig1 + p);
            record.addCable ("penA", Pulsar::divAOut + p, key, Atlas::triggerIn);
        }
    }

    if (g == 2)
    {
        record.setParam ("penA.run", 1);
        record.setParam ("penA.rate", t / 60.0f * 4.0f);
        record.setParam ("penA.set", 0);
        record.setParam ("penA.swing", 1.2f);
        record.setParam ("penA.density", 8);
        // Set as raw knob values rather than through dividerKnob.
        record.setParam ("penA.divA", 1.40625f);
        record.setParam ("penA.divB", 2.65625f);
    }

    record.setParam ("dlyA.sync", 1);
    record.setParam ("dlyA.tempo", t);
    record.setParam ("dlyA.divA", g == 2 ? 5.0f : 7.0f);
    record.setParam ("dlyA.divB", g == 0 ? 9.0f : 8.0f);
    record.setParam ("dlyA.fb", g == 2 ? 0.32f : 0.38f);
    record.setParam ("dlyA.pingpong", 1);
    record.setParam ("dlyA.mix", 1);
    record.setParam ("dlyA.damp", g == 2 ? 2600.0f : 4400.0f);
    record.setParam ("revA.mix", 1);
    // g 0 gets the longest reverb and the biggest room; g 2 gets the shortest reverb.
    record.setParam ("revA.decay", g == 0 ? 7.0f : g == 2 ? 1.4f : 3.2f);
    record.setParam ("revA.size", g == 0 ? 1.4f : 0.9f);
    record.setParam ("revA.damp", 3800);
    addCrossedReturns (record);

    row = std::move (record);
}
} // namespace

//==============================================================================================
void buildSmartSessionsRacks (std::vector<FactoryPatch>& rows)
{
    // Row smartSessionsRow + k is rebuilt from its own name and category with the k-th entry of
    // each per-row table.
    for (int k = 0; k < 8; ++k)
        buildSmartSessionsRack (rows[(size_t) (smartSessionsRow + k)], k);
}

void buildNewHorizonsRacks (std::vector<FactoryPatch>& rows)
{
    for (int k = 0; k < 8; ++k)
        buildNewHorizonsRack (rows[(size_t) (newHorizonsRow + k)], k);
    // The four loom rows follow the eight New Horizons rows, at rows 128-131.
    for (int g = 0; g < 4; ++g)
        buildLoomRack (rows[(size_t) (newHorizonsRow + 8 + g)], g);
}

} // namespace tulvex::factory
