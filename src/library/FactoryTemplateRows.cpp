// The factory rows without modules of their own: knob values laid over a starter rack (keyboard
// voices, sequencer rows, drones, effects, filter-bank voices), then the room pass that gives
// each early row its reverb and delay and the pattern pass that writes the sequencer melodies.

#include "library/FactoryBuildSteps.h"

#include "modules/SharedTables.h"

// Data tables, laid out by hand one record per row.
// clang-format off
namespace tulvex::factory
{
namespace
{
// Initial categories only: assignCategories in the factory table later rewrites the category of
// every row below ebbermoorRow from its own copies of these strings.
const char* const midiInstruments = "MIDI Instruments";
const char* const melodicSequences = "Melodic Sequences";
const char* const padsAndDrones = "Pads & Drones";
const char* const soundEffects = "Sound Effects";
const char* const evolvingTextures = "Evolving Textures";

// Starter templates (the starter racks of the processor).
constexpr int keyboardVoice = 0;
// Stored as each row's templateType; isCircular and the delayRow test in applyRoomPass compare
// against these values.
constexpr int stepSequencerVoice = 1;
constexpr int twoOscillatorDrone = 2;
constexpr int noiseAndFilterEffect = 3;
constexpr int circularSequencerVoice = 4;
constexpr int filterBankVoice = 5;
constexpr int clockedSequencerVoice = 6;

// Texts of the generated sequencer descriptions, by root 0..11 and scale 0..15.
const char* const rootTexts[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
// Sixteen entries to match the 0..15 clamp in describeSequencerRows, just as rootTexts has twelve
// for the 0..11 clamp.
const char* const scaleTexts[] {
    "chromatic", "major", "minor", "harmonic minor", "melodic minor", "Dorian", "Phrygian", "Lydian", "Mixolydian",
    "Locrian", "major pentatonic", "minor pentatonic", "blues", "whole-tone", "Hirajoshi", "Phrygian dominant",
};

//==============================================================================================
// Rows 0-15: keyboard voices over the keyboard-voice rack (osc1, envA, lpgA, revA).
struct KeyboardVoiceRow
{
    const char* name;
    // Laid over the keyboard-voice rack with an empty base list. A key may appear twice, as
    // envA1.decay does for Ion Injector.
    FactoryParams own; // 0 to 12 pairs
    const char* description;
};

// Built once on the first call as a function-local static and returned by reference.
// appendKeyboardVoices walks it in order, so entry k becomes row k.
const std::vector<KeyboardVoiceRow>& keyboardVoiceRows()
{
    static const std::vector<KeyboardVoiceRow> rows {
        { "Prime Emitter", {},
          "A classic Waveform Reactor voice with a rounded attack and spacious reverb." },
        { "Ion Injector",
          { { "envA1.mode", 0 }, { "envA1.attack", 0.0006f }, { "envA1.decay", 0.11f }, { "osc1.timbre", 8.2f },
            { "osc1.order", 1 }, { "osc1.moddest", 2 }, { "osc1.modfreq", 7.5f }, { "osc1.modindex", 8.5f },
            { "envA1.decay", 0.55f }, { "revA.decay", 2.6f }, { "revA.damp", 1.5f }, { "dlyA.fb", 0.45f } },
          "Heavily folded harmonics churn under a fast timbre wobble, struck open by a snappy envelope." },
        { "Impact Sensor",
          { { "envA1.mode", 0 }, { "envA1.attack", 0.0005f }, { "envA1.decay", 0.22f }, { "osc1.timbre", 6.5f },
            { "osc1.sym", 3.5f }, { "lpgA1.mode", 1 }, { "revA.decay", 1.6f } },
          "A hard-struck folded tone that snaps shut through the low-pass gate." },
        { "Quartz Chime",
          { { "envA1.mode", 0 }, { "envA1.attack", 0.001f }, { "envA1.decay", 2.4f }, { "osc1.transpose", 12 },
            { "osc1.timbre", 1.2f }, { "osc1.moddest", 1 }, { "osc1.modfreq", 733 }, { "osc1.modindex", 3.2f },
            { "revA.decay", 5.5f }, { "revA.size", 1.3f } },
          "Pitch modulation at an inharmonic rate rings out like struck crystal, an octave up." },
        { "Mass Driver",
          { { "osc1.transpose", -24 }, { "osc1.timbre", 4.5f }, { "osc1.sym", 6.5f }, { "osc1.order", 1 },
            { "envA1.mode", 1 }, { "envA1.attack", 0.004f }, { "envA1.decay", 0.5f }, { "lpgA1.mode", 2 },
            { "revA.decay", 1.2f } },
          "A folded bass two octaves down, rounded by the gate's filter mode." },
        { "Air Scrubber",
          { { "osc1.timbre", 0.8f }, { "osc1.moddest", 3 }, { "osc1.modfreq", 5.5f }, { "osc1.modindex", 2.5f },
            { "envA1.mode", 1 }, { "envA1.attack", 0.18f }, { "envA1.decay", 1.4f }, { "lpgA1.mode", 2 },
            { "revA.decay", 3.8f } },
          "A soft, nearly pure tone with a gentle tremolo and a slow, breathy swell." },
        { "Alloy Horn",
          { { "osc1.timbre", 5.2f }, { "osc1.sym", 4.2f }, { "osc1.order", 1 }, { "osc1.moddest", 2 },
            { "osc1.modfreq", 5 }, { "osc1.modindex", 0.8f }, { "envA1.mode", 1 }, { "envA1.attack", 0.06f },
            { "envA1.decay", 0.7f }, { "lpgA1.mode", 1 } },
          "A brassy higher-order fold whose brightness wavers like a held horn note." },
        { "Telemetry Bell",
          { { "envA1.mode", 0 }, { "envA1.attack", 0.0008f }, { "envA1.decay", 3.2f }, { "osc1.timbre", 0.6f },
            { "osc1.moddest", 1 }, { "osc1.modfreq", 412 }, { "osc1.modindex", 4.5f }, { "lpgA1.mode", 1 },
            { "revA.decay", 6 }, { "revA.pre", 0.04f } },
          "A long, glassy bell built from deep pitch modulation, echoing in a wide hall." },
        { "Plasma Lance",
          { { "osc1.timbre", 7.8f }, { "osc1.order", 1 }, { "osc1.sym", 2.8f }, { "osc1.moddest", 1 },
            { "osc1.modfreq", 5.8f }, { "osc1.modindex", 0.12f }, { "envA1.mode", 1 }, { "envA1.attack", 0.002f },
            { "envA1.decay", 0.35f }, { "lpgA1.mode", 0 }, { "revA.decay", 2.2f } },
          "A bright, edgy lead with a light vibrato that cuts straight through the mix." },
        { "Thermal Coil",
          { { "osc1.timbre", 3.2f }, { "osc1.sym", 5.8f }, { "envA1.mode", 1 }, { "envA1.attack", 0.03f },
            { "envA1.decay", 0.9f }, { "lpgA1.mode", 2 }, { "revA.damp", 3200 } },
          "A warm, lightly folded voice with a soft swell and a mellow release." },
        { "Regolith Organ",
          { { "osc1.timbre", 2.2f }, { "osc1.order", 1 }, { "osc1.sym", 5 }, { "osc1.moddest", 3 },
            { "osc1.modfreq", 6.5f }, { "osc1.modindex", 1.2f }, { "envA1.mode", 1 }, { "envA1.attack", 0.008f },
            { "envA1.decay", 0.25f }, { "lpgA1.mode", 0 }, { "revA.decay", 3 } },
          "A steady, organ-like tone with a light tremolo that sustains while the key is held." },
        { "Inertial Damper",
          { { "envA1.mode", 1 }, { "envA1.attack", 0.9f }, { "envA1.decay", 2.6f }, { "osc1.timbre", 1.4f },
            { "lpgA1.mode", 2 }, { "revA.decay", 7 }, { "revA.damp", 2900 } },
          "A slow-blooming, heavily damped tone that swells and fades like a soft pad." },
        { "Harmonic Manifold",
          { { "osc1.timbre", 6 }, { "osc1.sym", 8.2f }, { "osc1.order", 1 }, { "osc1.moddest", 2 },
            { "osc1.modwave", 1 }, { "osc1.modfreq", 0.35f }, { "osc1.modindex", 2.2f }, { "envA1.mode", 1 },
            { "envA1.attack", 0.02f }, { "envA1.decay", 1.1f } },
          "Asymmetric folding stacks bright overtones on a sustained tone that slowly shifts its colour." },
        { "Subspace Rumble",
          { { "osc1.transpose", -12 }, { "osc1.timbre", 1.6f }, { "osc1.moddest", 3 }, { "osc1.modfreq", 2.2f },
            { "osc1.modindex", 4 }, { "envA1.mode", 1 }, { "envA1.attack", 0.05f }, { "envA1.decay", 1.5f },
            { "lpgA1.mode", 2 } },
          "A deep tone an octave down with a slow amplitude throb." },
        { "Observation Deck",
          { { "osc1.timbre", 0.4f }, { "envA1.mode", 1 }, { "envA1.attack", 0.25f }, { "envA1.decay", 4 },
            { "revA.decay", 12 }, { "revA.size", 1.5f }, { "revA.damp", 3000 }, { "revA.pre", 0.08f } },
          "A gentle, sine-like voice with a long release into a huge, dark reverb." },
        { "Servo Marimba",
          { { "envA1.mode", 0 }, { "envA1.attack", 0.0005f }, { "envA1.decay", 0.3f }, { "osc1.timbre", 2.8f },
            { "osc1.sym", 6 }, { "lpgA1.mode", 1 }, { "revA.decay", 1.1f }, { "revA.size", 0.7f } },
          "A short, woody mallet tone with a quick decay and a small room." },
    };
    return rows;
}

//==============================================================================================
// Rows 32-47: sequencer rows on the Flight Path or, when circular, the Orbit. Tempo = rate x 30.
struct SequencerRow
{
    const char* name;
    bool circular;
    int root;   // 0..11
    int scale;  // 0..15
    float rate; // steps per second
    int steps;  // at most 12 on the Orbit
    float glide;
    float timbre;
    float decay;
};

// One entry per row 32-47, in order. appendSequencerRows reads the fields, and
// describeSequencerRows and applyPatternPass later read them back from the row's parameters. Every
// circular entry has at most 12 steps, so the clamp to the Orbit's 12 stages changes none of them.
const SequencerRow sequencerRows[] {
    //  name                 circular root scale rate steps glide  timbre decay
    { "Frost Vent",          false,    0,   10,  2.8f, 8,   0.04f, 1.8f,  0.5f  },
    { "Flow Regulator",      false,    7,   1,   3.2f, 16,  0.0f,  2.6f,  0.3f  },
    { "Marker Lights",       true,     4,   14,  2.2f, 8,   0.05f, 2.0f,  0.8f  },
    { "Derelict Beacon",     false,    9,   2,   2.4f, 12,  0.08f, 3.4f,  0.9f  },
    { "Canyon Sounder",      false,    2,   5,   3.6f, 16,  0.02f, 4.2f,  0.35f },
    { "Watch Bell",          true,     5,   7,   2.6f, 10,  0.0f,  1.2f,  1.1f  },
    { "Oxygen Reed",         false,    10,  8,   3.0f, 8,   0.03f, 5.0f,  0.4f  },
    { "Copper Winding",      false,    3,   3,   3.8f, 16,  0.01f, 3.8f,  0.25f },
    { "Observation Dome",    true,     7,   10,  2.0f, 12,  0.12f, 1.5f,  1.4f  },
    { "Shuttle Run",         false,    1,   4,   4.2f, 16,  0.0f,  4.8f,  0.2f  },
    { "Viewport Garden",     false,    5,   10,  2.5f, 12,  0.06f, 2.2f,  0.7f  },
    { "Woven Filament",      true,     6,   13,  3.4f, 9,   0.02f, 3.0f,  0.45f },
    { "Landing Steps",       false,    8,   1,   2.0f, 8,   0.0f,  2.8f,  0.6f  },
    { "Atmosphere Probe",    false,    4,   6,   2.7f, 16,  0.1f,  3.6f,  0.75f },
    { "Quiet Apogee",        true,     9,   11,  2.3f, 6,   0.15f, 1.0f,  1.6f  },
    { "Homing Signal",       false,    2,   15,  2.1f, 16,  0.03f, 2.4f,  0.55f },
};

//==============================================================================================
// Rows 72-79: drones over the two-oscillator drone rack; both envelopes cycle by themselves.
struct DroneRow
{
    const char* name;
    FactoryParams own; // 3 to 7 pairs
    // Written after the base and own lists, so these two pitches override any osc1.coarse or
    // osc2.coarse in them.
    float pitch1;      // osc1, Hz
    float pitch2;      // osc2, Hz
    const char* description;
};

// A static list built once on first use. appendDroneRows turns each entry into one row over
// droneBase, so these become rows 72-79 in order.
const std::vector<DroneRow>& droneRows()
{
    static const std::vector<DroneRow> rows {
        { "Cryo Bay",
          { { "envA1.attack", 4 }, { "envA2.attack", 6 }, { "revA.decay", 15 }, { "revA.size", 1.5f },
            { "revA.damp", 4000 } },
          146.83f, 220.0f, "D and A swells rise gradually into a broad, lingering room." },
        { "Comms Chorus",
          { { "osc1.timbre", 2 }, { "osc2.timbre", 1.8f }, { "fltA1.freq", 1800 }, { "fltA1.morph", 5 },
            { "revA.decay", 9 } },
          196.0f, 197.2f, "Two nearly unison G voices beat slowly against each other like a far-off choir." },
        { "Dust Cloud",
          { { "souA.rate1", 1.8f }, { "souA.rate2", 2.6f }, { "osc1.timbre", 4.5f }, { "fltA1.freq", 900 },
            { "fltA1.q", 6 } },
          110.0f, 164.81f, "A restless A and E drone whose folds flicker with quick random movement." },
        { "Shield Shimmer",
          { { "osc1.order", 1 }, { "osc2.timbre", 5.5f }, { "fltA1.morph", 10 }, { "fltA1.freq", 2400 },
            { "revA.size", 1.4f }, { "revA.decay", 11 } },
          523.25f, 783.99f, "High C and G tones shimmer through a high-pass filter into a bright hall." },
        { "Dark Matter Vent",
          { { "osc1.sym", 7.5f }, { "fltA1.freq", 300 }, { "fltA1.q", 7 }, { "envA1.decay", 6 },
            { "envA2.decay", 8 } },
          55.0f, 82.41f, "A low A and E rumble breathes slowly through a dark, resonant filter." },
        { "Cabin Static",
          { { "souA.rate1", 9 }, { "souA.rate2", 13 }, { "osc1.timbre", 6 }, { "osc2.timbre", 5 },
            { "fltA1.freq", 2000 }, { "fltA1.q", 8 } },
          233.08f, 349.23f, "Bb and F tones crackle with rapid random timbre changes, like busy electronics." },
        { "Choral Duct",
          { { "osc1.timbre", 1.5f }, { "osc2.timbre", 1.2f }, { "fltA1.morph", 5 }, { "fltA1.freq", 700 },
            { "fltA1.q", 5 }, { "revA.decay", 12 } },
          174.61f, 261.63f, "Soft F and C voices sing through a band-pass formant and a long reverb." },
        { "Endless Corridor",
          { { "envA1.attack", 6 }, { "envA2.attack", 8 }, { "revA.decay", 14 }, { "revA.size", 1.5f },
            { "fltA1.freq", 1100 } },
          130.81f, 196.0f, "C and G swells take their time and trail into a reverb that seems never to end." },
    };
    return rows;
}

//==============================================================================================
// Rows 80-95: effects over the noise-and-filter rack; the second envelope cycles by itself.
struct EffectRow
{
    const char* name;
    FactoryParams own; // 5 to 11 pairs
    const char* description;
};

// A static list built once on first use and appended in order as rows 80-95 over effectBase.
const std::vector<EffectRow>& effectRows()
{
    static const std::vector<EffectRow> rows {
        { "Ghost Transmission",
          { { "seqA.run", 1 }, { "seqA.rate", 2 }, { "dlyA.fb", 0.8f }, { "dlyA.timeA", 0.7f }, { "dlyA.timeB", 0.9f },
            { "envA1.decay", 0.3f }, { "souA.rate1", 4 } },
          "Clocked filtered noise and a breathing oscillator trail through long echoes." },
        { "Klaxon",
          { { "osc1.coarse", 440 }, { "osc1.timbre", 5 }, { "osc1.moddest", 1 }, { "osc1.modwave", 3 },
            { "osc1.modfreq", 1.5f }, { "osc1.modindex", 1.2f }, { "envA2.attack", 0.05f }, { "envA2.decay", 0.6f },
            { "out.lev1", 2 } },
          "A two-tone alarm wails over a faint hiss and bounces between the echoes." },
        { "Static Field",
          { { "seqA.run", 1 }, { "seqA.rate", 9 }, { "envA1.decay", 0.05f }, { "souA.rate1", 12 },
            { "fltA1.freq", 4500 }, { "fltA1.q", 2 }, { "fltA1.morph", 7 }, { "out.lev2", 2 } },
          "Fast bursts of bright noise crackle like a charged field." },
        { "Plate Ping",
          { { "seqA.run", 1 }, { "seqA.rate", 1.5f }, { "envA1.mode", 0 }, { "envA1.decay", 0.4f },
            { "fltA1.freq", 2600 }, { "fltA1.q", 9.5f }, { "fltA1.morph", 5 }, { "envA2.decay", 3 } },
          "Noise bursts ring a tight resonant band-pass like taps on a metal plate." },
        { "Airlock Cycle",
          { { "envA2.attack", 2.5f }, { "envA2.decay", 3.5f }, { "fltA1.freq", 600 }, { "souA.rate1", 0.3f },
            { "dlyA.timeA", 1.1f }, { "dlyA.timeB", 1.4f }, { "out.lev2", 3 } },
          "Slow waves of filtered noise hiss in and out like air pumped from a chamber." },
        { "Fuel Sputter",
          { { "seqA.run", 1 }, { "seqA.rate", 7 }, { "envA1.mode", 0 }, { "envA1.decay", 0.04f },
            { "fltA1.freq", 380 }, { "fltA1.q", 6 }, { "osc1.coarse", 55 }, { "osc1.timbre", 7 } },
          "Low, choppy bursts of noise and a folded growl sputter like a failing engine." },
        { "Proximity Alert",
          { { "osc1.coarse", 1046.5f }, { "osc1.timbre", 0.5f }, { "envA2.attack", 0.004f },
            { "envA2.decay", 0.11f }, { "fltA1.freq", 3000 }, { "out.lev1", 3 } },
          "A rapid high beep pulses over soft noise and rings on through the echoes." },
        { "Breach Sheet",
          { { "fltA1.morph", 10 }, { "fltA1.freq", 1800 }, { "envA2.attack", 0.3f }, { "envA2.decay", 0.9f },
            { "souA.rate1", 2.5f }, { "out.lev2", 2 }, { "revA.decay", 7 } },
          "A roaring sheet of high-passed noise surges in waves, as if the hull were torn open." },
        { "Radiation Counter",
          { { "seqA.run", 1 }, { "seqA.rate", 14 }, { "envA1.mode", 0 }, { "envA1.attack", 0.0005f },
            { "envA1.decay", 0.006f }, { "fltA1.morph", 10 }, { "fltA1.freq", 3500 }, { "envA2.decay", 2 },
            { "out.lev2", 0 } },
          "Dry clicks of high noise tick rapidly over a faint hiss, like a counter near a hot source." },
        { "Debris Impact",
          { { "seqA.run", 1 }, { "seqA.rate", 0.8f }, { "envA1.mode", 0 }, { "envA1.decay", 0.9f },
            { "fltA1.freq", 250 }, { "fltA1.q", 5 }, { "osc1.coarse", 41.2f }, { "osc1.timbre", 8 },
            { "dlyA.fb", 0.55f } },
          "Heavy, low thuds of noise and a folded sub collide and scatter into echoes." },
        { "Feedback Cascade",
          { { "dlyA.fb", 1.02f }, { "dlyA.timeA", 0.32f }, { "dlyA.timeB", 0.43f }, { "dlyA.damp", 3200 },
            { "envA2.attack", 3 }, { "envA2.decay", 4 }, { "revA.decay", 6 } },
          "Dense echoes pile filtered noise and tone into a slowly swelling cascade." },
        { "Corroded Relay",
          { { "seqA.run", 1 }, { "seqA.rate", 5.5f }, { "envA1.mode", 0 }, { "envA1.decay", 0.03f },
            { "fltA1.freq", 1200 }, { "fltA1.q", 8.5f }, { "osc1.moddest", 2 }, { "osc1.modfreq", 13 },
            { "osc1.modindex", 4 } },
          "Clicking resonant noise and a buzzing fold chatter like a relay that will not settle." },
        { "Swarm Contact",
          { { "osc1.coarse", 320 }, { "osc1.timbre", 3.5f }, { "osc1.moddest", 1 }, { "osc1.modwave", 2 },
            { "osc1.modfreq", 23 }, { "osc1.modindex", 0.6f }, { "souA.rate1", 7 }, { "fltA1.freq", 1600 },
            { "fltA1.morph", 5 } },
          "A buzzing, wobbling tone and band-passed noise swarm across the stereo field." },
        { "Engine Room",
          { { "osc1.coarse", 36.71f }, { "osc1.timbre", 6 }, { "osc1.order", 1 }, { "fltA1.freq", 180 },
            { "fltA1.q", 3 }, { "envA2.attack", 1.5f }, { "envA2.decay", 2 }, { "revA.size", 0.9f } },
          "A deep folded drone and muffled noise throb like machinery below deck." },
        { "Launch Sequence",
          { { "osc1.coarse", 65.41f }, { "osc1.moddest", 1 }, { "osc1.modfreq", 0.08f }, { "osc1.modindex", 4 },
            { "envA2.attack", 6 }, { "envA2.decay", 2 }, { "fltA1.freq", 900 }, { "fltA1.morph", 3 } },
          "A slow pitch sweep climbs out of a low rumble while noise builds towards lift-off." },
        { "Detonation",
          { { "seqA.run", 1 }, { "seqA.rate", 0.25f }, { "envA1.mode", 0 }, { "envA1.attack", 0.0005f },
            { "envA1.decay", 2.8f }, { "fltA1.freq", 160 }, { "fltA1.q", 1 }, { "osc1.coarse", 30 },
            { "osc1.timbre", 9 }, { "revA.decay", 8 } },
          "Every few seconds a massive low blast of noise and folded sub bursts into a long room." },
    };
    return rows;
}

//==============================================================================================
// Rows 96-111: filter-bank voices over the filter-bank rack. Only an own "envA1.mode" of 2 lets
// a row play by itself (rows 105 and 111).
struct FilterBankRow
{
    const char* name;
    // Applied after filterBankBase, so a band level or envelope value here replaces the base
    // value. Only Transponder and Star Spectrum set envA1.mode to 2.
    FactoryParams own; // 1 to 9 pairs, mostly band levels
    float response;    // 0 equaliser .. 10 vocoder
    float q;
    float tilt;        // 5 = flat
    const char* description;
};

// Entries 9 and 15 (Transponder and Star Spectrum) become rows 105 and 111, the two rows
// appendFilterBankVoices files under Evolving Textures.
const std::vector<FilterBankRow>& filterBankRows()
{
    static const std::vector<FilterBankRow> rows {
        { "First Contact",
          { { "spcA.b4", 10 }, { "spcA.b5", 9 }, { "spcA.b9", 8 }, { "spcA.b1", 1 }, { "spcA.b14", 1 },
            { "spcA.b15", 0.5f }, { "spcA.b16", 0.5f } },
          0, 7, 5, "Midrange formant peaks shape a resonant, vowel-like keyboard voice." },
        { "Xeno Query",
          { { "spcA.b6", 10 }, { "spcA.b7", 9 }, { "spcA.b11", 7 }, { "spcA.b2", 2 }, { "osc1.timbre", 5 } },
          2, 8, 6, "Upper-mid formants give each note a bright, questioning vowel." },
        { "Hollow Greeting",
          { { "spcA.b3", 9 }, { "spcA.b8", 8 }, { "spcA.b12", 3 }, { "spcA.b13", 2 } },
          0, 6, 4, "Two wide formants carve a hollow, open vowel out of the oscillator." },
        { "Diffraction Comb",
          { { "spcA.b2", 10 }, { "spcA.b4", 10 }, { "spcA.b6", 10 }, { "spcA.b8", 10 }, { "spcA.b10", 10 },
            { "spcA.b12", 10 }, { "spcA.b14", 10 }, { "spcA.b16", 10 } },
          0, 9, 5, "Every other band is raised, combing the tone into a glassy stereo spread." },
        { "Signal Decoder",
          { { "spcA.b5", 10 }, { "spcA.b10", 9 }, { "osc1.moddest", 2 }, { "osc1.modfreq", 6 },
            { "osc1.modindex", 3 } },
          6, 6.5f, 5.5f, "A wobbling fold feeds a half-vocoded bank, like a voice pulled out of radio noise." },
        { "Spectrograph",
          { { "spcA.b1", 2 }, { "spcA.b14", 7 }, { "spcA.b15", 8 }, { "spcA.b16", 9 }, { "envA1.decay", 1.2f } },
          3, 5, 7.5f, "The top bands lead, for a thin, airy and bright keyboard tone." },
        { "Crystal Bank",
          { { "spcA.b1", 0 }, { "spcA.b2", 0 }, { "spcA.b13", 10 }, { "spcA.b14", 9 }, { "spcA.b15", 8 },
            { "envA1.attack", 0.005f }, { "envA1.decay", 1.8f } },
          0, 9.5f, 7, "Narrow high resonances ring like crystal over a trimmed low end." },
        { "Ballast Shelf",
          { { "spcA.b1", 10 }, { "spcA.b2", 9 }, { "spcA.b3", 8 }, { "spcA.b12", 1 }, { "spcA.b13", 1 },
            { "osc1.transpose", -12 } },
          0, 4, 2.5f, "A heavy low shelf an octave down gives a dark, weighty keyboard voice." },
        { "Chrome Sheen",
          { { "spcA.b9", 9 }, { "spcA.b10", 10 }, { "spcA.b11", 9 }, { "osc1.timbre", 6.5f }, { "osc1.order", 1 } },
          1.5f, 7, 6.5f, "Higher-order folding polished by a raised presence region for a metallic sheen." },
        { "Transponder",
          { { "envA1.mode", 2 }, { "envA1.attack", 2 }, { "envA1.decay", 3 }, { "souA.rate1", 0.4f },
            { "revA.decay", 8 } },
          5.5f, 7.5f, 5, "A self-cycling envelope swells a half-vocoded tone in and out without a player." },
        { "Scanner Sweep",
          { { "spcA.b4", 9 }, { "spcA.b8", 9 }, { "spcA.b12", 9 }, { "osc1.moddest", 2 }, { "osc1.modfreq", 0.6f },
            { "osc1.modindex", 5 } },
          4, 7.5f, 5, "A slow timbre sweep scans across three resonant peaks on every held note." },
        { "Beam Splitter",
          { { "spcA.b2", 10 }, { "spcA.b15", 10 }, { "spcA.b8", 1 }, { "spcA.b9", 1 }, { "out.pan1", -1 },
            { "out.pan2", 1 } },
          0, 8, 5, "Low and high bands split hard left and right around a scooped middle." },
        { "Empty Hull",
          { { "spcA.b2", 8 }, { "spcA.b5", 7 }, { "spcA.b7", 6 }, { "envA1.decay", 2 }, { "revA.decay", 6 } },
          5, 6, 3.5f, "Dark, hollow resonances fade slowly into a long reverb like a struck empty tank." },
        { "Whisper Array",
          { { "spcA.level", 8 }, { "osc1.timbre", 0.5f }, { "envA1.attack", 0.12f }, { "envA1.decay", 1.1f } },
          9, 5.5f, 6, "Noise through an almost fully vocoded response gives each note a breathy whisper." },
        { "Metal Resonator",
          { { "spcA.b7", 10 }, { "spcA.b11", 10 }, { "spcA.b14", 9 }, { "envA1.mode", 0 },
            { "envA1.attack", 0.0008f }, { "envA1.decay", 1.5f } },
          0, 10, 6, "Sharp strikes excite narrow, clangorous bands like a struck metal bar." },
        { "Star Spectrum",
          { { "envA1.attack", 3 }, { "envA1.decay", 4.5f }, { "spcA.b12", 10 }, { "spcA.b14", 9 }, { "spcA.b16", 8 },
            { "souA.rate1", 0.25f }, { "revA.decay", 9 }, { "envA1.mode", 2 } },
          7, 8.5f, 6.5f, "A slowly cycling envelope lets high, starry resonances glimmer by themselves." },
    };
    return rows;
}

//==============================================================================================
// Group base lists, applied before each row's own list.
const FactoryParams& sequencerBase()
{
    // Every sequencer row starts from lane A running with quantise on and a snappy mode-0
    // envelope. Circular rows then switch lane A off in appendSequencerRows.
    static const FactoryParams base { { "seqA.run", 1 },        { "seqA.quant", 1 },     { "envA1.mode", 0 },
                                      { "envA1.attack", 0.001f }, { "envA1.decay", 0.18f }, { "out.lev2", 4.5f } };
    return base;
}

const FactoryParams& droneBase()
{
    // Both envelopes use mode 2 so the drones sound without a player. The out.lev3 and out.lev4
    // values of 6 survive the room pass unchanged, since its clamp is 4.5 to 6.5.
    static const FactoryParams base {
        { "envA1.mode", 2 },   { "envA2.mode", 2 },   { "envA1.attack", 2.5f }, { "envA1.decay", 3.5f },
        { "envA2.attack", 4 }, { "envA2.decay", 5 },  { "out.lev3", 6 },        { "out.lev4", 6 },
        { "osc1.timbre", 3 },  { "osc2.timbre", 2.5f }, { "souA.rate1", 0.3f },  { "souA.rate2", 0.2f },
    };
    return base;
}

const FactoryParams& effectBase()
{
    // The dlyA.fb of 0.75 never reaches a finished effect row unchanged: the room pass clamps
    // every effect row's feedback to at most 0.62, and the same happens to own values such as 0.8
    // or 1.02.
    static const FactoryParams base { { "envA2.mode", 2 }, { "envA2.attack", 0.8f }, { "envA2.decay", 1.2f },
                                      { "dlyA.fb", 0.75f }, { "out.lev1", 7 },       { "out.lev2", 6 },
                                      { "out.lev3", 5 },    { "out.lev4", 5 } };
    return base;
}

const FactoryParams& filterBankBase()
{
    // Splits the two gate channels to -0.6 and 0.6; Beam Splitter's own list widens them to -1 and
    // 1.
    static const FactoryParams base {
        { "envA1.mode", 1 }, { "envA1.attack", 0.02f }, { "envA1.decay", 0.6f }, { "lpgA1.mode", 0 },
        { "lpgA2.mode", 0 }, { "out.lev1", 6 },         { "out.lev2", 6 },       { "out.pan1", -0.6f },
        { "out.pan2", 0.6f }, { "revA.decay", 3 },      { "spcA.level", 7 },
    };
    return base;
}

bool isCircular (const FactoryPatch& row)
{
    // Reads the template type set when the row was constructed, so it holds for sequencer rows
    // built by appendSequencerRows.
    return row.templateType == circularSequencerVoice;
}

// The sequencer a sequencer row plays: the Orbit for a circular row, else lane A of the Flight Path.
juce::String sequencerKey (const FactoryPatch& row)
{
    // The returned prefix is joined with ".root", ".scale", ".steps" and the stage ids, so every
    // sequencer parameter goes to the module that actually runs.
    return isCircular (row) ? "rotA" : "seqA";
}

int stagesOf (const FactoryPatch& row)
{
    // Number of stage parameters written per row: the Orbit has 12 stages and the Flight Path lane
    // 16. This bounds both the steps clamp and the stage loop in applyPatternPass.
    return isCircular (row) ? 12 : 16;
}
} // namespace

//==============================================================================================
const std::array<MelodyPattern, 16>& melodyPatterns()
{
        // Sixteen patterns of sixteen steps, each entry a degree counted in the row's scale, with
        // -1 meaning a rest. applyPatternPass plays pattern (k + 5) mod 16 on sequencer row k.
        static const std::array<MelodyPattern, 16> patterns { {
        { 0,  2,  4, -1,  7,  4,  2, -1,  0,  2,  5,  4,  2, -1,  1,  0 },
        { 0, -1,  0,  4, -1,  7,  4, -1,  3, -1,  3,  5, -1,  7,  5,  3 },
        { 0,  4,  7,  4,  2,  5,  9, -1,  3,  7, 10,  7,  2,  5,  4, -1 },
        { 0,  2,  4,  7,  9,  7,  4,  2,  0, -1,  4, -1,  7,  5,  2, -1 },
        { 0, -1,  3,  0, -1,  5,  3, -1,  0,  6,  5, -1,  3,  0, -1, -1 },
        { 0,  2, -1,  4,  6, -1,  4, -1,  1,  3, -1,  5,  7, -1,  3,  1 },
        { 0,  0,  4, -1,  7,  7,  4, -1,  3,  3,  5, -1,  7,  5,  3, -1 },
        { 0,  2,  4,  7,  0,  2,  5,  7,  3,  5,  7, 10,  3,  5,  4,  2 },
        { 7, -1,  5,  4, -1,  2,  0, -1,  4, -1,  2,  1, -1,  0, -1, -1 },
        { 0,  7, -1,  4,  0, -1,  5,  2,  0,  7,  4, -1,  3,  5, -1,  2 },
        { 0, -1,  2, -1,  4, -1,  7, -1,  5, -1,  4, -1,  2,  1,  0, -1 },
        { 0,  4, -1,  7, -1,  4, -1,  2,  3,  5, -1,  7, -1,  5, -1,  3 },
        { 0,  2,  4, -1,  0,  4, -1,  7,  5, -1,  4,  2,  0, -1,  2, -1 },
        { 0,  4,  7, 11,  9,  7,  4, -1,  3,  5,  7, 10,  7,  5,  3, -1 },
        { 0, -1,  0,  2,  4, -1,  7, -1,  3, -1,  5,  4,  2, -1,  1,  0 },
        { 0,  0, -1,  7,  0, -1,  3,  5, -1,  0,  7, -1,  4,  2, -1, -1 },
    } };
        return patterns;
}

float stageVolts (int degree, int notesInScale)
{
    // A rest (-1) is clamped to degree 0 so it still gets a valid voltage, while its play flag is
    // cleared separately. For a 5-note scale, degree 4 gives 4.25 × 10 / 15 ≈ 2.83. Degrees above
    // the scale size simply give higher values, such as 10.25 × 10 / 15 ≈ 6.83 for degree 10.
    return ((float) juce::jmax (degree, 0) + 0.25f) * 10.0f / (3.0f * (float) notesInScale);
}

int notesPerScale (int scale)
{
    // Scale numbers outside scaleTable fall back to 12 notes rather than reading past the table.
    return juce::isPositiveAndBelow (scale, (int) scaleTable.size()) ? (int) scaleTable[(size_t) scale].count : 12;
}

//==============================================================================================
void appendKeyboardVoices (std::vector<FactoryPatch>& rows)
{
    for (const auto& voice : keyboardVoiceRows())
    {
        // Keyboard voices have no base list: only the row's own pairs are laid over the starter
        // rack's defaults.
        FactoryPatch row (midiInstruments, voice.name, keyboardVoice, {}, voice.own);
        row.description = voice.description;
        rows.push_back (std::move (row));
    }
}

void appendSequencerRows (std::vector<FactoryPatch>& rows)
{
    // Every sequencer row gets reverb returns of 6; the room pass keeps them, since they lie
    // inside its 4.5 to 6.5 clamp.
    static const FactoryParams sequencerOwn { { "out.lev3", 6 }, { "out.lev4", 6 } };

    for (const auto& s : sequencerRows)
    {
        FactoryPatch row (melodicSequences, s.name, s.circular ? circularSequencerVoice : stepSequencerVoice,
                          sequencerBase(), sequencerOwn);
        // Taken after construction because sequencerKey reads the template type the constructor
        // stored.
        const auto h = sequencerKey (row);

        // The base list turned lane A on for every row, so circular rows must stop it and start
        // the Orbit instead, with quantise on.
        if (s.circular)
        {
            row.setParam ("seqA.run", 0);
            row.setParam ("rotA.run", 1);
            row.setParam ("rotA.quant", 1);
        }

        row.setParam (h + ".root", (float) s.root);
        row.setParam (h + ".scale", (float) s.scale);
        row.setParam (h + ".rate", s.rate);
        // Clamped to the sequencer's stage count, so a Flight Path row keeps up to 16 steps and an
        // Orbit row up to 12.
        row.setParam (h + ".steps", (float) juce::jmin (s.steps, stagesOf (row)));
        row.setParam (h + ".glide", s.glide);
        row.setParam ("osc1.timbre", s.timbre);
        row.setParam ("envA1.decay", s.decay);
        rows.push_back (std::move (row));
    }
}

void appendDroneRows (std::vector<FactoryPatch>& rows)
{
    for (const auto& drone : droneRows())
    {
        FactoryPatch row (padsAndDrones, drone.name, twoOscillatorDrone, droneBase(), drone.own);
        row.setParam ("osc1.coarse", drone.pitch1);
        row.setParam ("osc2.coarse", drone.pitch2);
        row.description = drone.description;
        rows.push_back (std::move (row));
    }
}

void appendEffectRows (std::vector<FactoryPatch>& rows)
{
    for (const auto& effect : effectRows())
    {
        FactoryPatch row (soundEffects, effect.name, noiseAndFilterEffect, effectBase(), effect.own);
        row.description = effect.description;
        rows.push_back (std::move (row));
    }
}

void appendFilterBankVoices (std::vector<FactoryPatch>& rows)
{
    for (const auto& voice : filterBankRows())
    {
        // The row's index is its position before the push, so this relies on exactly 96 rows
        // having been appended before the filter-bank voices. That makes Transponder row 105 and
        // Star Spectrum row 111.
        const auto index = (int) rows.size();
        const auto* category = index == 105 || index == 111 ? evolvingTextures : midiInstruments;

        FactoryPatch row (category, voice.name, filterBankVoice, filterBankBase(), voice.own);
        row.setParam ("spcA.response", voice.response);
        row.setParam ("spcA.q", voice.q);
        row.setParam ("spcA.tilt", voice.tilt);
        row.description = voice.description;
        rows.push_back (std::move (row));
    }
}

//==============================================================================================
void applyRoomPass (std::vector<FactoryPatch>& rows)
{
    // Stops at the Smart Sessions rows even if more rows exist, so only rows 0-111 receive
    // generated reverb and delay values.
    const auto last = juce::jmin ((int) rows.size(), smartSessionsRow);

    for (int i = 0; i < last; ++i)
    {
        auto& row = rows[(size_t) i];

        // One generator per row (unsigned 32-bit), so every row's draws are its own.
        auto seed = 0x81AF1549u + (uint32_t) i * 0x9E3779B9u;
        // Linear congruential step, then bits 8 to 23 scaled to 0..1, so each draw is one of 65536
        // evenly spaced values between 0 and 1 inclusive.
        const auto draw = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return (float) ((seed >> 8) & 0xFFFFu) / 65535.0f;
        };

        // Returns the value the row already holds for id, or the drawn fallback. A value set by
        // the row's own or base list therefore wins over the random one.
        const auto own = [&row] (const char* id, float fallback) { return factoryParamValue (row, id, fallback); };
        const auto clampOwn = [&own] (const char* id, float fallback, float lo, float hi)
        { return juce::jlimit (lo, hi, own (id, fallback)); };

        // Covers rows 64-79, the pad racks as well as the drones; both get the long reverb and the
        // return level of 6.
        const auto drone = i >= padRacksRow && i < effectRowsRow;
        const auto t = row.templateType;
        const auto delayRow = t == stepSequencerVoice || t == noiseAndFilterEffect || t == circularSequencerVoice
                              || t == clockedSequencerVoice;

        row.setParam ("revA.mix", 1);
        // Every row draws r1 to r5 in this fixed order even when its own value replaces the draw.
        // Which parameters a row sets therefore never shifts the random values used for the
        // others.
        const auto r1 = draw();
        // Drone-range rows draw a decay between 6 and 13, other rows between 1.4 and 4.6, and
        // either result or an own value is clamped to 0.8..14. Cryo Bay's own 15 becomes 14, while
        // Observation Deck's 12 stands.
        row.setParam ("revA.decay", clampOwn ("revA.decay", drone ? 6.0f + 7.0f * r1 : 1.4f + 3.2f * r1, 0.8f, 14.0f));
        const auto r2 = draw();
        row.setParam ("revA.size", clampOwn ("revA.size", 0.7f + 0.7f * r2, 0.6f, 1.5f));
        const auto r3 = draw();
        // Own damping values are clamped too: Thermal Coil's 3200 and Inertial Damper's 2900 pass
        // unchanged because both lie inside 2800..11000.
        row.setParam ("revA.damp", clampOwn ("revA.damp", 3500.0f + 4000.0f * r3, 2800.0f, 11000.0f));
        const auto r4 = draw();
        row.setParam ("revA.diff", own ("revA.diff", 0.4f + 0.25f * r4));
        const auto r5 = draw();
        row.setParam ("revA.pre", own ("revA.pre", 0.015f + 0.05f * r5));

        const auto returnLevel = drone ? 6.0f : 5.0f;
        // Keyboard and filter-bank rows with no own return level get 5 (6 in the drone range).
        // Effect rows keep their base 5 and sequencer rows their 6.
        row.setParam ("out.lev3", clampOwn ("out.lev3", returnLevel, 4.5f, 6.5f));
        row.setParam ("out.lev4", clampOwn ("out.lev4", returnLevel, 4.5f, 6.5f));
        row.setParam ("out.pan3", -1);
        row.setParam ("out.pan4", 1);

        // Only the two sequencer templates, the effect template and the clocked sequencer template
        // get delay settings, and only they make draws r6 to r9.
        if (! delayRow)
            continue;

        row.setParam ("dlyA.mix", 1);
        const auto r6 = draw();
        // Clamped to 0.28..0.62, which caps every effect row's feedback: effectBase's 0.75 and
        // Feedback Cascade's 1.02 both end at 0.62.
        row.setParam ("dlyA.fb", clampOwn ("dlyA.fb", 0.32f + 0.16f * r6, 0.28f, 0.62f));
        const auto r7 = draw();
        row.setParam ("dlyA.damp", clampOwn ("dlyA.damp", 4200.0f + 3000.0f * r7, 2600.0f, 10000.0f));
        const auto r8 = draw();
        row.setParam ("dlyA.timeA", own ("dlyA.timeA", 0.19f + 0.32f * r8));
        const auto r9 = draw();
        row.setParam ("dlyA.timeB", own ("dlyA.timeB", 0.29f + 0.4f * r9));
        // Ping-pong defaults on for every third row index (0, 3, 6, ...), unless the row already
        // holds its own value.
        row.setParam ("dlyA.pingpong", own ("dlyA.pingpong", i % 3 == 0 ? 1.0f : 0.0f));
        row.setParam ("dlyA.divA", own ("dlyA.divA", 7));
        row.setParam ("dlyA.divB", own ("dlyA.divB", 5));
    }
}

void describeSequencerRows (std::vector<FactoryPatch>& rows)
{
    // Runs before applyPatternPass, which appends a second sentence to each of these descriptions.
    for (int k = 0; k < 16; ++k)
    {
        auto& row = rows[(size_t) (sequencerRowsRow + k)];
        const auto h = sequencerKey (row);
        // Root and scale are clamped to the sizes of rootTexts and scaleTexts, so the lookups stay
        // in bounds even for an out-of-range stored value.
        const auto root = juce::jlimit (0, 11, (int) factoryParamValue (row, h + ".root", 0));
        const auto scale = juce::jlimit (0, 15, (int) factoryParamValue (row, h + ".scale", 0));
        const auto steps = (int) factoryParamValue (row, h + ".steps", 16);

        // For Frost Vent (root 0, scale 10, 8 steps, not circular) this gives "Gentle 8-step C
        // major pentatonic phrase on Flight Path, with stereo delay and reverb."
        row.description = "Gentle " + juce::String (steps) + "-step " + rootTexts[root] + " " + scaleTexts[scale]
                          + " phrase on " + (isCircular (row) ? "Orbit" : "Flight Path")
                          + ", with stereo delay and reverb.";
    }
}

void applyPatternPass (std::vector<FactoryPatch>& rows)
{
    for (int k = 0; k < 16; ++k)
    {
        auto& row = rows[(size_t) (sequencerRowsRow + k)];
        const auto h = sequencerKey (row);
        const auto scale = (int) factoryParamValue (row, h + ".scale", 0);
        // Forced to at least 1 so the j % steps below never divides by zero.
        const auto steps = juce::jmax (1, (int) factoryParamValue (row, h + ".steps", 16));
        // The pattern index is shifted by five: row k = 0 plays pattern 5 and row k = 11 plays
        // pattern 0.
        const auto& pattern = melodyPatterns()[(size_t) ((k + 5) % 16)];
        const auto n = notesPerScale (scale);

        // All stages are written, not only the active ones. Past the step count the pattern
        // repeats: with 8 steps, stage 9 copies stage 1. Watch Bell's 10 steps on 12 Orbit stages
        // give stages 11 and 12 the values of pattern entries 0 and 1.
        for (int j = 0; j < stagesOf (row); ++j)
        {
            const auto degree = pattern[(size_t) (j % steps)];
            row.setParam (h + ".s" + juce::String (j + 1), stageVolts (degree, n));
            row.setParam (h + ".play" + juce::String (j + 1), degree >= 0 ? 1.0f : 0.0f);
        }

        row.setParam ("out.master", 4.8f);

        // Eighth-note steps: BPM = steps per second x 30, in single precision.
        row.tempo = factoryParamValue (row, h + ".rate", 0.0f) * 30.0f;
        row.setParam ("dlyA.sync", 1);
        row.setParam ("dlyA.tempo", row.tempo);
        row.setParam ("dlyA.divA", 7);
        row.setParam ("dlyA.divB", 5);

        // Every fourth row: amplitude modulation at an audio rate for a bell-like edge.
        const auto amplitudeModulated = k % 4 == 0;
        row.setParam ("osc1.moddest", amplitudeModulated ? 3.0f : 0.0f);
        row.setParam ("osc1.modfreq", amplitudeModulated ? 390.0f : 1.0f);
        row.setParam ("osc1.modindex", amplitudeModulated ? 1.3f : 0.0f);

        row.description += " Authored call-and-response contour with rests and tempo-locked echoes.";
    }
}

} // namespace tulvex::factory
// clang-format on
