// The built-in module presets, one list per module type, rows in menu order. Choice values are
// item indices (the item text follows in a comment where it helps to check a row).

#include "library/ModulePreset.h"

namespace tulvex
{
namespace
{
using Presets = std::vector<ModulePreset>;

// Each row sets only the parameters it names, so the three fold rows set .moddest to 0 but leave
// .modindex and .modfreq as they were, while the four modulated rows set all three together. Only
// "Sub Bass" names .transpose (-12), so choosing another row after it keeps the -12 transpose.
Presets waveformReactorPresets()
{
    return {
        { "Pure Sine", { { ".timbre", 0.3f }, { ".sym", 5.0f }, { ".order", 0.0f }, { ".moddest", 0.0f } } },
        { "Soft Fold", { { ".timbre", 3.0f }, { ".sym", 5.0f }, { ".order", 0.0f }, { ".moddest", 0.0f } } },
        { "Deep Fold", { { ".timbre", 7.5f }, { ".sym", 6.5f }, { ".order", 1.0f }, { ".moddest", 0.0f } } },
        { "Metallic FM", { { ".timbre", 2.5f }, { ".moddest", 1.0f }, { ".modindex", 5.0f }, { ".modfreq", 430.0f } } },
        { "Bell", { { ".timbre", 3.0f }, { ".moddest", 3.0f }, { ".modindex", 6.0f }, { ".modfreq", 780.0f } } },
        { "Slow Vibrato", { { ".timbre", 2.0f }, { ".moddest", 1.0f }, { ".modindex", 1.2f }, { ".modfreq", 5.5f } } },
        { "Timbre Sweep", { { ".timbre", 4.0f }, { ".moddest", 2.0f }, { ".modindex", 6.0f }, { ".modfreq", 0.35f } } },
        { "Sub Bass", { { ".transpose", -12.0f }, { ".timbre", 5.0f }, { ".sym", 6.0f }, { ".order", 1.0f } } },
    };
}

// Every row sets exactly .model, .timbre and .colour. Because .model is replaced each time, a row
// fully determines these three controls, whatever preset or manual setting came before.
Presets atlasPresets()
{
    return {
        { "Soft Fold", { { ".model", 3.0f }, { ".timbre", 2.1f }, { ".colour", 3.2f } } },              // Fold
        { "Wide Saw Cloud", { { ".model", 14.0f }, { ".timbre", 3.0f }, { ".colour", 2.6f } } },        // Saw Swarm
        { "Sub Foundation", { { ".model", 6.0f }, { ".timbre", 3.1f }, { ".colour", 2.0f } } },         // Saw + Sub
        { "Glass FM", { { ".model", 25.0f }, { ".timbre", 2.3f }, { ".colour", 3.7f } } },              // FM
        { "Harmonic Air", { { ".model", 24.0f }, { ".timbre", 4.0f }, { ".colour", 3.0f } } },          // Harmonics
        { "Vocal Current", { { ".model", 22.0f }, { ".timbre", 4.5f }, { ".colour", 5.3f } } },         // Vowel
        { "Wave Map", { { ".model", 38.0f }, { ".timbre", 4.5f }, { ".colour", 2.8f } } },              // Wave Map
        { "Wave Line", { { ".model", 39.0f }, { ".timbre", 3.2f }, { ".colour", 6.0f } } },             // Wave Line
        { "Struck Bell (trigger)", { { ".model", 32.0f }, { ".timbre", 3.3f }, { ".colour", 4.0f } } }, // Bell
        { "Bowed String", { { ".model", 29.0f }, { ".timbre", 4.0f }, { ".colour", 5.5f } } },          // Bowed
    };
}

// "Reed Choir" names only the tables, .warp, .morph and .index, so .range, .modfreq, .track and
// the modulation switches keep their earlier values. Each row sets at most one of .morphMod,
// .pitchMod and .warpMod, and only ever to 1.
Presets paradoxPresets()
{
    return {
        { "Liquid Glass",
          { { ".tableA", 1.0f },
            { ".tableB", 3.0f },
            { ".warp", 0.7f },
            { ".morph", 3.0f },
            { ".index", 1.2f },
            { ".range", 1.0f },
            { ".modfreq", 32.0f },
            { ".track", 0.0f },
            { ".morphMod", 1.0f } } },
        { "Reed Choir",
          { { ".tableA", 2.0f }, { ".tableB", 4.0f }, { ".warp", 0.25f }, { ".morph", 6.0f }, { ".index", 0.0f } } },
        { "Metal Orbit",
          { { ".tableA", 0.0f },
            { ".tableB", 3.0f },
            { ".warp", 1.5f },
            { ".morph", 4.0f },
            { ".index", 1.4f },
            { ".modfreq", 660.0f },
            { ".track", 1.0f },
            { ".pitchMod", 1.0f } } },
        { "Slow Folding",
          { { ".tableA", 0.0f },
            { ".tableB", 1.0f },
            { ".warp", 0.8f },
            { ".morph", 3.0f },
            { ".index", 2.0f },
            { ".range", 1.0f },
            { ".modfreq", 54.0f },
            { ".track", 0.0f },
            { ".warpMod", 1.0f } } },
        { "Memory Fragments",
          { { ".tableA", 5.0f },
            { ".tableB", 6.0f },
            { ".warp", 1.0f },
            { ".morph", 4.0f },
            { ".index", 2.0f },
            { ".range", 1.0f },
            { ".modfreq", 32.0f },
            { ".track", 0.0f },
            { ".morphMod", 1.0f } } },
    };
}

// Suffixes start with a stage number, so each row addresses stages 1 and 2 by name. Only "Warm
// Pair" and "Ladder Motion" name .drive, and only "Ladder Motion" names .cv (0.25 and -0.2), so
// the other two rows keep whatever drive and cv were set before.
Presets cascadePresets()
{
    return {
        { "Warm Pair",
          { { "1.mode", 0.0f },
            { "2.mode", 0.0f },
            { "1.cutoff", 2400.0f },
            { "2.cutoff", 3800.0f },
            { "1.resonance", 2.0f },
            { "2.resonance", 2.0f },
            { "1.drive", 1.0f },
            { "2.drive", 1.0f } } },
        { "Vocal and Air",
          { { "1.mode", 1.0f },
            { "2.mode", 2.0f },
            { "1.cutoff", 900.0f },
            { "2.cutoff", 450.0f },
            { "1.resonance", 2.0f },
            { "2.resonance", 1.0f } } },
        { "Twin Notches",
          { { "1.mode", 3.0f },
            { "2.mode", 3.0f },
            { "1.cutoff", 1200.0f },
            { "2.cutoff", 2200.0f },
            { "1.resonance", 0.0f },
            { "2.resonance", 0.0f } } },
        { "Ladder Motion",
          { { "1.mode", 0.0f },
            { "2.mode", 0.0f },
            { "1.cutoff", 650.0f },
            { "2.cutoff", 1800.0f },
            { "1.resonance", 4.0f },
            { "2.resonance", 3.0f },
            { "1.drive", 2.0f },
            { "2.drive", 1.0f },
            { "1.cv", 0.25f },
            { "2.cv", -0.2f } } },
    };
}

// "Pluck (all)" and "Staggered Quad" write all four slots. The other rows name slot 1 only, so
// slots 2 to 4 stay as they were. In "Staggered Quad" each slot has equal attack and decay, and
// the slots grow 1.0, 1.7, 2.6, 4.1.
Presets thrusterArrayPresets()
{
    return {
        { "Pluck (all)",
          { { "1.mode", 0.0f },
            { "1.attack", 0.001f },
            { "1.decay", 0.15f },
            { "2.mode", 0.0f },
            { "2.attack", 0.001f },
            { "2.decay", 0.15f },
            { "3.mode", 0.0f },
            { "3.attack", 0.001f },
            { "3.decay", 0.15f },
            { "4.mode", 0.0f },
            { "4.attack", 0.001f },
            { "4.decay", 0.15f } } },
        { "Percussive", { { "1.mode", 0.0f }, { "1.attack", 0.0008f }, { "1.decay", 0.07f } } },
        { "Organ Sustain", { { "1.mode", 1.0f }, { "1.attack", 0.01f }, { "1.decay", 0.25f } } },
        { "Slow Swell", { { "1.mode", 1.0f }, { "1.attack", 1.6f }, { "1.decay", 2.4f } } },
        { "LFO Slow", { { "1.mode", 2.0f }, { "1.attack", 2.5f }, { "1.decay", 2.5f } } },
        { "LFO Fast", { { "1.mode", 2.0f }, { "1.attack", 0.08f }, { "1.decay", 0.08f } } },
        { "Staggered Quad",
          { { "1.mode", 2.0f },
            { "1.attack", 1.0f },
            { "1.decay", 1.0f },
            { "2.mode", 2.0f },
            { "2.attack", 1.7f },
            { "2.decay", 1.7f },
            { "3.mode", 2.0f },
            { "3.attack", 2.6f },
            { "3.decay", 2.6f },
            { "4.mode", 2.0f },
            { "4.attack", 4.1f },
            { "4.decay", 4.1f } } },
    };
}

// "Struck (all)" sets mode and level on all four slots. "VCA Only" and "Filter Only" set the mode
// alone, so levels stay where they were. "Half Open" touches slot 1 only, and "Drone Open" touches
// slots 1 and 2.
Presets irisGatePresets()
{
    return {
        { "Struck (all)",
          { { "1.mode", 1.0f },
            { "1.level", 0.0f },
            { "2.mode", 1.0f },
            { "2.level", 0.0f },
            { "3.mode", 1.0f },
            { "3.level", 0.0f },
            { "4.mode", 1.0f },
            { "4.level", 0.0f } } },
        { "VCA Only", { { "1.mode", 0.0f }, { "2.mode", 0.0f }, { "3.mode", 0.0f }, { "4.mode", 0.0f } } },
        { "Filter Only", { { "1.mode", 2.0f }, { "2.mode", 2.0f }, { "3.mode", 2.0f }, { "4.mode", 2.0f } } },
        { "Half Open", { { "1.mode", 1.0f }, { "1.level", 4.0f } } },
        { "Drone Open", { { "1.mode", 1.0f }, { "1.level", 8.0f }, { "2.mode", 1.0f }, { "2.level", 8.0f } } },
    };
}

// The single-filter rows address slot 1 only. "Three-Band" sets morph and freq on slots 1 to 3
// (0/300, 5/1200, 10/4000) but names no .q, so each slot keeps its previous Q.
Presets prismPresets()
{
    return {
        { "Lowpass Warm", { { "1.morph", 0.0f }, { "1.freq", 700.0f }, { "1.q", 3.0f } } },
        { "Bandpass Vocal", { { "1.morph", 5.0f }, { "1.freq", 1100.0f }, { "1.q", 7.0f } } },
        { "Highpass Air", { { "1.morph", 10.0f }, { "1.freq", 2600.0f }, { "1.q", 2.0f } } },
        { "Resonant Sweep", { { "1.morph", 3.0f }, { "1.freq", 400.0f }, { "1.q", 8.5f } } },
        { "Three-Band",
          { { "1.morph", 0.0f },
            { "1.freq", 300.0f },
            { "2.morph", 5.0f },
            { "2.freq", 1200.0f },
            { "3.morph", 10.0f },
            { "3.freq", 4000.0f } } },
    };
}

// Rows with .sync 0 set the free times (.timeA, .timeB); rows with .sync 1 set the divisions
// (.divA, .divB), whose item text the trailing comments give. "Tape Warble" names only .timeA.
// Rows that leave out .pingpong, such as "Dotted Eighth", keep the earlier setting.
Presets timeRiftPresets()
{
    return {
        { "Slapback",
          { { ".sync", 0.0f }, { ".timeA", 0.09f }, { ".timeB", 0.12f }, { ".fb", 0.15f }, { ".pingpong", 0.0f } } },
        { "Dotted Eighth", { { ".sync", 1.0f }, { ".divA", 7.0f }, { ".divB", 5.0f }, { ".fb", 0.45f } } }, // 1/8., 1/4
        { "Ping-Pong 1/8",
          { { ".sync", 1.0f }, { ".divA", 8.0f }, { ".divB", 8.0f }, { ".fb", 0.55f }, { ".pingpong", 1.0f } } },
        { "Triplet Wash",
          { { ".sync", 1.0f }, { ".divA", 9.0f }, { ".divB", 6.0f }, { ".fb", 0.6f }, { ".damp", 4000.0f } } }, // 1/8T,
                                                                                                                // 1/4T
        { "Tape Warble",
          { { ".sync", 0.0f },
            { ".timeA", 0.38f },
            { ".fb", 0.5f },
            { ".modrate", 0.7f },
            { ".moddepth", 4.5f },
            { ".damp", 3500.0f } } },
        { "Dub Infinite",
          { { ".sync", 1.0f },
            { ".divA", 5.0f },
            { ".divB", 5.0f },
            { ".fb", 1.02f },
            { ".damp", 2600.0f },
            { ".pingpong", 1.0f } } },
    };
}

// Only "Infinite Space" names .mod and only "Bright Plate" names .diff, so those two values carry
// over into any row chosen after them. Likewise .pre stays unchanged for the three rows that leave
// it out.
Presets voidChamberPresets()
{
    return {
        { "Small Room", { { ".decay", 0.8f }, { ".size", 0.6f }, { ".pre", 0.005f }, { ".damp", 7000.0f } } },
        { "Concert Hall", { { ".decay", 3.2f }, { ".size", 1.15f }, { ".pre", 0.03f }, { ".damp", 5000.0f } } },
        { "Cathedral", { { ".decay", 8.0f }, { ".size", 1.4f }, { ".pre", 0.06f }, { ".damp", 3400.0f } } },
        { "Infinite Space", { { ".decay", 18.0f }, { ".size", 1.5f }, { ".damp", 2600.0f }, { ".mod", 0.5f } } },
        { "Bright Plate", { { ".decay", 2.4f }, { ".size", 0.85f }, { ".damp", 12000.0f }, { ".diff", 0.65f } } },
        { "Dark Chamber", { { ".decay", 5.0f }, { ".size", 1.1f }, { ".damp", 1800.0f } } },
    };
}

Presets uncertaintyDrivePresets()
{
    return {
        { "Slow Drift", { { ".rate1", 0.15f }, { ".rate2", 0.09f }, { ".skew", 5.0f } } },
        { "Nervous", { { ".rate1", 8.0f }, { ".rate2", 12.0f }, { ".skew", 5.0f } } },
        { "Coin Toss", { { ".n", 1.0f }, { ".skew", 5.0f } } },
        { "Octave Steps", { { ".n", 4.0f }, { ".skew", 5.0f } } },
        { "Sparse Highs", { { ".skew", 8.5f }, { ".rate1", 1.0f } } },
        { "Sparse Lows", { { ".skew", 1.5f }, { ".rate1", 1.0f } } },
    };
}

// Every row sets .run to 1, so choosing any of them starts the module. "Prime Dividers" and
// "Fibonacci" choose a .set item and its dividers. "Ratchet Chaos" sets the .rule choice and a
// .limit instead.
Presets pulsarPresets()
{
    return {
        { "Straight 1/8",
          { { ".rate", 4.0f }, { ".swing", 0.0f }, { ".density", 10.0f }, { ".set", 0.0f }, { ".run", 1.0f } } },
        { "Swung", { { ".rate", 3.4f }, { ".swing", 7.0f }, { ".density", 10.0f }, { ".run", 1.0f } } },
        { "Prime Dividers", { { ".set", 3.0f }, { ".divA", 2.0f }, { ".divB", 4.5f }, { ".run", 1.0f } } }, // Prime
        { "Fibonacci", { { ".set", 5.0f }, { ".divA", 2.5f }, { ".divB", 5.5f }, { ".run", 1.0f } } },      // Fib
        { "Thinned Tock", { { ".density", 4.0f }, { ".rate", 6.0f }, { ".run", 1.0f } } },
        { "Ratchet Chaos", { { ".rule", 3.0f }, { ".limit", 6.0f }, { ".rate", 3.0f }, { ".run", 1.0f } } }, // Random
    };
}

// Each row sets the type of all four slots, so a row fully decides the slot types. Only "LFO Bank"
// sets .k1 (2, 4, 6, 8), so the other rows keep each slot's earlier k1.
Presets bulkheadPresets()
{
    // Types: 0 Atten, 1 Slew, 2 AR, 3 VCA, 4 LFO.
    return {
        { "Utility Set", { { "1.type", 0.0f }, { "2.type", 1.0f }, { "3.type", 3.0f }, { "4.type", 4.0f } } },
        { "Four Attenuators", { { "1.type", 0.0f }, { "2.type", 0.0f }, { "3.type", 0.0f }, { "4.type", 0.0f } } },
        { "Dual Slew + VCA", { { "1.type", 1.0f }, { "2.type", 1.0f }, { "3.type", 3.0f }, { "4.type", 3.0f } } },
        { "LFO Bank",
          { { "1.type", 4.0f },
            { "1.k1", 2.0f },
            { "2.type", 4.0f },
            { "2.k1", 4.0f },
            { "3.type", 4.0f },
            { "3.k1", 6.0f },
            { "4.type", 4.0f },
            { "4.k1", 8.0f } } },
        { "Envelope Pair", { { "1.type", 2.0f }, { "2.type", 2.0f }, { "3.type", 3.0f }, { "4.type", 3.0f } } },
    };
}

// The first three rows set root, scale, steps, quant and run together. "Glide Wheel" and "Fast
// Twelve" change only timing fields and run, keeping the scale and root chosen before.
Presets orbitPresets()
{
    return {
        { "Minor Circle",
          { { ".root", 0.0f }, { ".scale", 2.0f }, { ".steps", 8.0f }, { ".quant", 1.0f }, { ".run", 1.0f } } },
        { "Pentatonic",
          { { ".root", 9.0f }, { ".scale", 11.0f }, { ".steps", 10.0f }, { ".quant", 1.0f }, { ".run", 1.0f } } },
        { "Whole Tone",
          { { ".root", 0.0f }, { ".scale", 13.0f }, { ".steps", 12.0f }, { ".quant", 1.0f }, { ".run", 1.0f } } },
        { "Glide Wheel", { { ".glide", 0.12f }, { ".rate", 1.6f }, { ".run", 1.0f } } },
        { "Fast Twelve", { { ".rate", 8.0f }, { ".steps", 12.0f }, { ".run", 1.0f } } },
    };
}

// Suffixes start with "A." or "B.", so each row addresses one or both sequencer lanes by name.
// Most rows touch lane A only. "A+B Polyrhythm" runs both, with 8 against 6 steps at the same
// rate. "Free (no quant)" turns quant off on both lanes and changes nothing else.
Presets flightPathPresets()
{
    return {
        { "A: 8 Minor",
          { { "A.root", 0.0f }, { "A.scale", 2.0f }, { "A.steps", 8.0f }, { "A.quant", 1.0f }, { "A.run", 1.0f } } },
        { "A: 16 Pent",
          { { "A.root", 9.0f }, { "A.scale", 11.0f }, { "A.steps", 16.0f }, { "A.quant", 1.0f }, { "A.run", 1.0f } } },
        { "A: Glide Line", { { "A.glide", 0.1f }, { "A.rate", 2.2f }, { "A.run", 1.0f } } },
        { "A+B Polyrhythm",
          { { "A.steps", 8.0f },
            { "A.rate", 4.0f },
            { "A.run", 1.0f },
            { "B.steps", 6.0f },
            { "B.rate", 4.0f },
            { "B.run", 1.0f } } },
        { "Free (no quant)", { { "A.quant", 0.0f }, { "B.quant", 0.0f } } },
    };
}

// "Flat" puts all eight bands at 6 with .tilt 5 and .response 0 but names no .q. "Comb" alternates
// 10 and 0 across b1 to b8. The tilt and response rows leave the band levels as they were.
Presets spectraPresets()
{
    return {
        { "Flat",
          { { ".b1", 6.0f },
            { ".b2", 6.0f },
            { ".b3", 6.0f },
            { ".b4", 6.0f },
            { ".b5", 6.0f },
            { ".b6", 6.0f },
            { ".b7", 6.0f },
            { ".b8", 6.0f },
            { ".tilt", 5.0f },
            { ".response", 0.0f } } },
        { "Vocal Formant",
          { { ".b1", 2.0f },
            { ".b2", 9.0f },
            { ".b3", 3.0f },
            { ".b4", 8.0f },
            { ".b5", 4.0f },
            { ".b6", 2.0f },
            { ".b7", 1.0f },
            { ".b8", 1.0f },
            { ".q", 7.5f } } },
        { "Bright Tilt", { { ".tilt", 9.0f }, { ".q", 4.0f } } },
        { "Dark Tilt", { { ".tilt", 1.0f }, { ".q", 4.0f } } },
        { "Vocoder Follow", { { ".response", 6.5f }, { ".q", 8.0f } } },
        { "Comb",
          { { ".b1", 10.0f },
            { ".b2", 0.0f },
            { ".b3", 10.0f },
            { ".b4", 0.0f },
            { ".b5", 10.0f },
            { ".b6", 0.0f },
            { ".b7", 10.0f },
            { ".b8", 0.0f },
            { ".q", 9.0f } } },
    };
}

// "Static Corners" stops all four slots (rate 0) and spaces their angles 2.5 apart: 1.2, 3.7, 6.2,
// 8.7. "Counter Spin" sets .dir to 1 on slots 2 and 4 only, and no row sets .dir to 0. "Fast
// Rotor" touches slot 1 alone.
Presets vectorFieldPresets()
{
    return {
        { "Static Corners",
          { { "1.angle", 1.2f },
            { "1.radius", 9.0f },
            { "1.rate", 0.0f },
            { "2.angle", 3.7f },
            { "2.radius", 9.0f },
            { "2.rate", 0.0f },
            { "3.angle", 6.2f },
            { "3.radius", 9.0f },
            { "3.rate", 0.0f },
            { "4.angle", 8.7f },
            { "4.radius", 9.0f },
            { "4.rate", 0.0f } } },
        { "Slow Orbit",
          { { "1.rate", 0.08f },
            { "2.rate", 0.11f },
            { "3.rate", 0.06f },
            { "4.rate", 0.09f },
            { "1.radius", 8.0f },
            { "2.radius", 8.0f },
            { "3.radius", 8.0f },
            { "4.radius", 8.0f } } },
        { "Counter Spin",
          { { "1.rate", 0.3f },
            { "2.rate", 0.3f },
            { "2.dir", 1.0f },
            { "3.rate", 0.5f },
            { "4.rate", 0.5f },
            { "4.dir", 1.0f } } },
        { "Centred Mono", { { "1.radius", 0.0f }, { "2.radius", 0.0f }, { "3.radius", 0.0f }, { "4.radius", 0.0f } } },
        { "Fast Rotor", { { "1.rate", 2.5f }, { "1.radius", 10.0f } } },
    };
}

// "Unity" sets six channel levels plus .master and .gain. "Spread Wide" pans the channels in
// mirrored pairs (±1, ±0.5, ±0.2) and "Mono Sum" centres all six; both leave levels untouched.
// "Preamp Boost" changes .gain and channel 1's level only.
Presets confluxPresets()
{
    return {
        { "Unity",
          { { "1.level", 6.0f },
            { "2.level", 6.0f },
            { "3.level", 6.0f },
            { "4.level", 6.0f },
            { "5.level", 6.0f },
            { "6.level", 6.0f },
            { ".master", 7.0f },
            { ".gain", 0.0f } } },
        { "Spread Wide",
          { { "1.pan", -1.0f },
            { "2.pan", 1.0f },
            { "3.pan", -0.5f },
            { "4.pan", 0.5f },
            { "5.pan", -0.2f },
            { "6.pan", 0.2f } } },
        { "Mono Sum",
          { { "1.pan", 0.0f },
            { "2.pan", 0.0f },
            { "3.pan", 0.0f },
            { "4.pan", 0.0f },
            { "5.pan", 0.0f },
            { "6.pan", 0.0f } } },
        { "Preamp Boost", { { ".gain", 7.0f }, { "1.level", 4.0f } } },
    };
}

// Only "Direct" sets both .glide and .transpose. Each other row names one of them, so "Octave Up"
// after "Legato Glide" keeps the 0.12 glide.
Presets contactPlatePresets()
{
    return {
        { "Direct", { { ".glide", 0.0f }, { ".transpose", 0.0f } } },
        { "Legato Glide", { { ".glide", 0.12f } } },
        { "Octave Up", { { ".transpose", 12.0f } } },
        { "Octave Down", { { ".transpose", -12.0f } } },
        { "Fifth Up", { { ".transpose", 7.0f } } },
    };
}

// "Sub Grit" is the only row naming .transpose (-12), so later rows keep that transpose. The two
// modulation rows set .moddest, .modindex and .modfreq together, and "Clean PD" sets .moddest 0
// without resetting index or frequency.
Presets warpCorePresets()
{
    return {
        { "Clean PD", { { ".twist", 2.0f }, { ".crush", 0.0f }, { ".moddest", 0.0f } } },
        { "Pinched", { { ".twist", 7.5f }, { ".crush", 0.0f } } },
        { "8-Bit", { { ".twist", 3.0f }, { ".crush", 6.0f } } },
        { "Broken Console", { { ".twist", 8.0f }, { ".crush", 8.5f } } },
        { "Twist LFO", { { ".moddest", 2.0f }, { ".modindex", 5.0f }, { ".modfreq", 0.6f }, { ".twist", 4.0f } } },
        { "Crush FM", { { ".moddest", 3.0f }, { ".modindex", 7.0f }, { ".modfreq", 120.0f }, { ".crush", 4.0f } } },
        { "Sub Grit", { { ".transpose", -12.0f }, { ".twist", 6.0f }, { ".crush", 3.0f } } },
    };
}

// Every row sets both .shift and .mix, so each row fully determines the module's two named
// parameters.
Presets dopplerPresets()
{
    return {
        { "Subtle Detune", { { ".shift", 2.0f }, { ".mix", 6.0f } } },
        { "Barberpole", { { ".shift", 0.4f }, { ".mix", 10.0f } } },
        { "Bell Metal", { { ".shift", 170.0f }, { ".mix", 10.0f } } },
        { "Inharmonic", { { ".shift", 730.0f }, { ".mix", 10.0f } } },
        { "Extreme", { { ".shift", 3200.0f }, { ".mix", 10.0f } } },
        { "Thin Chorus", { { ".shift", 5.5f }, { ".mix", 4.0f } } },
    };
}

// Built in one go on first use; the lookup order below is the order keys are compared in.
struct PresetTables
{
    // The shared result for any key that matches no entry in lookup; a reference to it stays valid
    // as long as the static tables do.
    Presets empty;
    // One list per module type, each built by calling its table function once while the struct is
    // constructed.
    Presets osc = waveformReactorPresets(), atl = atlasPresets(), pdx = paradoxPresets(), cas = cascadePresets(),
            env = thrusterArrayPresets(), lpg = irisGatePresets(), flt = prismPresets(), dly = timeRiftPresets(),
            rev = voidChamberPresets(), sou = uncertaintyDrivePresets(), pen = pulsarPresets(), mm = bulkheadPresets(),
            rot = orbitPresets(), seq = flightPathPresets(), spc = spectraPresets(), rtr = vectorFieldPresets(),
            mix = confluxPresets(), kbd = contactPlatePresets(), tws = warpCorePresets(), shf = dopplerPresets();

    // The pointers refer to this object's own members, so the struct is only usable in place, as
    // the single static instance below. The keys are distinct, so the lookup order changes how
    // many comparisons a key takes, never which list it gets.
    const std::pair<const char*, const Presets*> lookup[20] {
        { "atl", &atl }, { "pdx", &pdx }, { "cas", &cas }, { "tws", &tws }, { "shf", &shf },
        { "osc", &osc }, { "env", &env }, { "lpg", &lpg }, { "flt", &flt }, { "dly", &dly },
        { "rev", &rev }, { "sou", &sou }, { "pen", &pen }, { "mm", &mm },   { "rot", &rot },
        { "seq", &seq }, { "spc", &spc }, { "rtr", &rtr }, { "mix", &mix }, { "kbd", &kbd },
    };
};
} // namespace

// Matching is exact and case-sensitive: "osc" finds the oscillator list, but "osc1" or "OSC" fall
// through to the empty list.
const std::vector<ModulePreset>& modulePresetsFor (const juce::String& typeKey)
{
    // Function-local static: it is built on the first call, and C++ makes that one-time
    // construction thread-safe.
    static const PresetTables tables;
    // A linear scan of 20 keys, comparing the juce::String against each C string.
    for (const auto& [key, presets] : tables.lookup)
        if (typeKey == key)
            return *presets;
    // Reached for an empty key, an instance key or any unknown type.
    return tables.empty;
}

} // namespace tulvex
