// The rack rows built from voice strips: two-voice sequenced racks, clocked rhythm racks of three
// drum voices and self-cycling pad racks of three Atlas voices.

#include "library/FactoryBuildSteps.h"

#include "modules/Atlas.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"

namespace tulvex::factory
{
namespace
{
// These Atlas drum model numbers set pitch and decay in the builders below; any other drum model
// takes the generic branch.
constexpr int kickModel = 34;
constexpr int metalDrumModel = 33;
constexpr int cymbalModel = 35;
// A TwoVoiceRow drum field holding this value means the rack has no third voice, no clock and no
// drum cables.
constexpr int noDrum = -1;

//==============================================================================================
// Rows 16-31. Tempo in BPM, attack and decay in seconds, cutoff in Hz.
struct TwoVoiceRow
{
    int model;
    int root;
    int scale;
    // Index into bassPattern, wrapped onto its four patterns.
    int bass;
    int drum; // noDrum, or the Atlas drum model of the third voice
    // Step count of the melody lane only; the bass lane always runs 8 steps.
    int steps;
    float tempo;
    float attack;
    float decay;
    float cutoff;
    const char* description;
};

// clang-format off
const TwoVoiceRow twoVoiceRows[] {
    // model root scale bass drum    steps tempo  attack  decay  cutoff
    { 28, 0,  2,  0, noDrum, 16, 96,  0.002f, 0.85f, 4200, "A plucked minor theme answers a warm low reed; dotted stereo echoes leave room for the rests." },
    { 40, 9,  2,  1, 34,     16, 112, 0.06f,  1.8f,  2800, "Minor chord stabs, a syncopated bass and a restrained kick create a spacious electronic groove." },
    { 17, 2,  5,  2, 36,     12, 118, 0.003f, 0.6f,  3600, "A filtered digital lead steps through a Dorian figure over a bouncing bass, with a snare on the half-beats." },
    { 11, 7,  1,  3, noDrum, 8,  84,  0.09f,  1.4f,  2600, "Soft triangle tones circle an eight-step major figure while a steady bass walks below." },
    { 26, 4,  6,  1, 33,     16, 126, 0.001f, 0.35f, 3200, "Gritty feedback FM stabs a Phrygian line against a clanking metal drum and a broken bass." },
    { 24, 5,  7,  0, noDrum, 10, 76,  0.12f,  2.2f,  2200, "Swelling organ harmonics trace a ten-step Lydian phrase over a slow, rocking bass." },
    { 37, 11, 2,  2, 34,     16, 122, 0.002f, 0.5f,  3800, "A bright wavetable riff rides a bouncing bass and a four-square kick." },
    { 21, 3,  8,  3, 35,     14, 134, 0.001f, 0.4f,  4400, "A nasal VOSIM lead races a fourteen-step Mixolydian loop under a hissing cymbal." },
    { 29, 9,  3,  1, noDrum, 16, 68,  0.25f,  2.6f,  1900, "A bowed harmonic-minor melody sinks slowly over a halting bass, drenched in a long room." },
    { 14, 0,  11, 0, 41,     12, 104, 0.004f, 0.7f,  3000, "A saw swarm spits minor-pentatonic fragments over filtered-noise ticks and a rocking bass." },
    { 38, 2,  10, 2, noDrum, 16, 100, 0.002f, 0.9f,  3400, "A wave-map lead plots a major-pentatonic course while the bass answers in short hops." },
    { 31, 7,  5,  3, noDrum, 8,  62,  0.3f,   3.0f,  1700, "A breathy flute circles a slow Dorian figure above a patient, stepping bass." },
    { 25, 10, 2,  1, 43,     16, 116, 0.001f, 0.45f, 3500, "Glassy FM plucks and clocked-noise hats lock into a syncopated minor groove." },
    { 32, 4,  1,  0, noDrum, 16, 90,  0.001f, 2.4f,  5000, "Ringing bells pour a major melody down over a warm reed bass." },
    { 22, 6,  12, 2, 36,     16, 94,  0.08f,  1.2f,  2400, "A vowel lead bends a blues line against a snare, its echoes feeding back longer." },
    { 44, 1,  15, 3, 34,     12, 140, 0.002f, 0.55f, 3900, "A grainy cloud voice pulses a Phrygian-dominant riff over a fast kick." },
};
// clang-format on

void buildTwoVoiceRack (FactoryPatch& row, int r)
{
    // r must be 0-15, the size of twoVoiceRows; the array is indexed without a check.
    const auto& in = twoVoiceRows[r];
    // The drum choice also sets the category, the extra modules, the bass decay and the cable
    // wiring below.
    const auto withDrum = in.drum != noDrum;
    auto record = freshRecord (row, withDrum ? "Melody & Beats" : "Melodic Sequences");
    record.tempo = in.tempo;
    record.description = in.description;

    // atlB and penA are inserted before the effects, so dlyA, revA and out stay at the end of the
    // layout with or without a drum.
    std::vector<std::pair<juce::String, int>> layout { { "atlA", 1 }, { "pdxA", 2 }, { "casA", 1 },
                                                       { "envA", 1 }, { "lpgA", 1 }, { "seq", 2 } };
    if (withDrum)
        layout.insert (layout.end(), { { "atlB", 1 }, { "penA", 1 } });
    layout.insert (layout.end(), { { "dlyA", 1 }, { "revA", 1 }, { "out", 1 } });
    record.placeModules (layout);

    // Rows with attack above 0.05 s (1, 3, 5, 8, 11, 14) get 0.055 instead of 0.008 for the melody
    // lane's last value, and 4.5 instead of 2.5 for the output stage's first argument.
    const auto slowAttack = in.attack > 0.05f;
    // The two knob values vary with r % 4 and r % 3 so neighbouring rows differ; r = 5 gives 3.65
    // and 4.2.
    record.addVoice ("atlA", 0, in.model, 130.8128f, (float) (r % 4) * 0.65f + 3.0f, (float) (r % 3) * 0.5f + 3.2f,
                     in.attack, in.decay, false, in.cutoff);
    // The bass voice sits one octave below the lead (65.4064 = 130.8128 / 2) and uses model r % 3.
    // Its decay shortens to 0.42 under a drum, and its last value runs 850-1600 in steps of 250,
    // e.g. r = 3 gives 1600.
    record.addVoice ("pdxA", 1, r % 3, 65.4064f, 1.8f, 3.0f, 0.008f, withDrum ? 0.42f : 1.6f, false,
                     (float) (r % 4) * 250.0f + 850.0f);
    // The melody lane runs at twice the beat rate: 96 BPM gives 96 / 60 * 2 = 3.2, while the bass
    // lane below runs at a quarter of that, 0.8.
    record.addSequencerLane (0, "atlA", 0, in.root, in.scale, in.tempo / 60.0f * 2.0f, in.steps, melody (r), 60,
                             slowAttack ? 0.055f : 0.008f);
    record.addSequencerLane (1, "pdxA", 1, in.root, in.scale, in.tempo / 60.0f * 0.5f, 8, bassPattern (in.bass), 70,
                             0.03f);

    if (withDrum)
    {
        // Only drum model 34 counts as a kick, with pitch 58 and decay 0.22; every other drum
        // model gets 150 and 0.12.
        const auto kick = in.drum == kickModel;
        record.addVoice ("atlB", 2, in.drum, kick ? 58.0f : 150.0f, 2.8f, 3.3f, 0.001f, kick ? 0.22f : 0.12f, false,
                         3000);
        record.setParam ("atlB.level", 3);
        record.setParam ("penA.run", 1);
        // The clock ticks once per beat for a kick and every second beat otherwise: row 1 at 112
        // BPM gives about 1.867, row 2 (model 36) at 118 BPM about 0.983.
        record.setParam ("penA.rate", in.tempo / 60.0f * (kick ? 1.0f : 0.5f));
        // The same tick output triggers the drum voice and envA's third trigger, so both fire
        // together.
        record.addCable ("penA", Pulsar::tickOut, "atlB", Atlas::triggerIn);
        record.addCable ("penA", Pulsar::tickOut, "envA", ThrusterArray::trig3);
    }

    // Row 14 alone gets 0.44 for the second argument; rows with r % 3 == 0 get 5 instead of 7 for
    // the third.
    record.addOutputStage (slowAttack ? 4.5f : 2.5f, r == 14 ? 0.44f : 0.32f, r % 3 != 0 ? 7 : 5, 5.5f);
    // Fixed master and lead levels, identical for every row and set after addVoice and
    // addOutputStage.
    record.setParam ("out.master", 9);
    record.setParam ("atlA.level", 7);

    // The built record replaces the whole row; freshRecord carried over only its name.
    row = std::move (record);
}

//==============================================================================================
// Rows 48-63. Divisors pick the clock's two divided outputs.
struct RhythmRow
{
    float tempo;
    // Drum model of atlA, atlB and atlC, in that order.
    int models[3];
    // Each divisor becomes a knob value through dividerKnob.
    int divisorA;
    int divisorB;
    float master;
    const char* phrase;
};

// clang-format off
const RhythmRow rhythmRows[] {
    // tempo models       a  b  master
    { 108, { 34, 33, 35 }, 4, 3, 9.5f, "Deep kick, brushed metal and fine cymbal ticks in four against three." },
    { 96,  { 34, 36, 35 }, 3, 5, 9.0f, "Kick and snare spiral through threes and fives under a light cymbal." },
    { 124, { 34, 33, 43 }, 4, 6, 9.2f, "Kick and clanking metal roll over ratcheted bursts of clocked noise." },
    { 114, { 36, 33, 35 }, 5, 7, 9.0f, "Snare and metal gears mesh in fives and sevens." },
    { 88,  { 34, 41, 35 }, 2, 5, 9.4f, "A slow kick and stuttering filtered noise wobble off balance." },
    { 132, { 34, 36, 35 }, 3, 6, 9.0f, "Kick and snare spin triplet figures under a fast cymbal." },
    { 100, { 45, 33, 43 }, 4, 7, 8.8f, "Particle clicks and metallic hits thicken and thin with the clock's density." },
    { 92,  { 34, 33, 35 }, 2, 3, 9.5f, "A swung kick and a metal pendulum sway against a ticking cymbal." },
    { 120, { 33, 36, 43 }, 4, 5, 9.0f, "Tuned metal and snare servos click in fours and fives." },
    { 128, { 34, 36, 41 }, 3, 4, 9.3f, "A driving kick and snare couple to short bursts of filtered noise." },
    { 104, { 34, 45, 35 }, 5, 6, 9.1f, "A kick and cracked particle textures turn a broken wheel." },
    { 98,  { 34, 36, 35 }, 2, 6, 9.4f, "A heavily swung kick and snare lean on a lazy cymbal." },
    { 110, { 33, 34, 35 }, 3, 7, 9.0f, "Metal, kick and cymbal lock into threes against sevens in a long room." },
    { 138, { 34, 43, 36 }, 6, 4, 9.2f, "Fast kicks fire bursts of clocked noise and snare." },
    { 106, { 36, 33, 35 }, 7, 5, 9.0f, "Snare and metal slip between sevens and fives." },
    { 116, { 34, 35, 33 }, 4, 6, 9.3f, "Two divided clocks keep a kick and a cymbal on separate watches, with metal on the ratchets." },
};
// clang-format on

void buildRhythmRack (FactoryPatch& row, int m)
{
    // m must be 0-15, the size of rhythmRows; v = m % 4 and w = m % 3 vary pitches, clock settings
    // and the output stage across rows.
    const auto& in = rhythmRows[m];
    const auto v = m % 4;
    const auto w = m % 3;
    auto record = freshRecord (row, "Rhythms & Percussion");
    record.tempo = in.tempo;
    record.description =
        juce::String (in.phrase) + " No MIDI or melodic sequence; stereo delay and reverb reveal the gaps.";
    record.placeModules ({ { "atlA", 1 },
                           { "atlB", 1 },
                           { "atlC", 1 },
                           { "penA", 1 },
                           { "casA", 1 },
                           { "envA", 1 },
                           { "lpgA", 1 },
                           { "dlyA", 1 },
                           { "revA", 1 },
                           { "out", 1 } });

    const char* const keys[3] { "atlA", "atlB", "atlC" };
    for (int u = 0; u < 3; ++u)
    {
        const auto drum = in.models[u];
        // Pitch is chosen by model: a kick at 52 + 5v (m = 5 gives 57), metal at 145 + 38 * (m %
        // 5) (m = 3 gives 259), a cymbal at 230, and any other model at 260 + 90w (m = 1 gives
        // 350).
        const auto pitch = drum == kickModel        ? (float) (5 * v + 52)
                           : drum == metalDrumModel ? (float) ((m % 5) * 38 + 145)
                           : drum == cymbalModel    ? 230.0f
                                                    : (float) (90 * w + 260);
        // The slot is tested before the model, so the third voice always gets 0.07 whatever its
        // model, as row 15's metal drum does. A kick in the first two slots gets 0.25, and other
        // models get 0.24-0.40 by w.
        const auto decay = u == 2 ? 0.07f : drum == kickModel ? 0.25f : 0.08f * (float) w + 0.24f;

        // The knob values shift with the slot as well as the row; only the first voice gets 3600
        // as its last argument.
        record.addVoice (keys[u], u, drum, pitch, (float) ((m + u) % 4) * 0.6f + 2.2f,
                         (float) ((m + 2 * u) % 5) * 0.5f + 2.5f, 0.001f, decay, false, u == 0 ? 3600.0f : 2600.0f);
        // The third voice sits lower at 2.5; the atlA and atlB levels are set a second time, to 9,
        // after the output stage.
        record.setParam (juce::String (keys[u]) + ".level", u == 2 ? 2.5f : 5.5f);

        // The first two voices on the divided outputs, the third on the tock or the ratchets.
        const auto clock = u < 2 ? Pulsar::divAOut + u : w != 0 ? Pulsar::tockOut : Pulsar::ratchetOut;
        // The second voice takes the output numbered one past divAOut. The third takes the
        // ratchets only when m % 3 == 0 (rows 0, 3, 6, 9, 12, 15). Each output also feeds envA's
        // trigger of the same slot.
        record.addCable ("penA", clock, keys[u], Atlas::triggerIn);
        record.addCable ("penA", clock, "envA", ThrusterArray::trig1 + u);
    }

    record.setParam ("penA.run", 1);
    // The clock runs at four ticks per beat: 108 BPM gives 7.2.
    record.setParam ("penA.rate", in.tempo / 60.0f * 4.0f);
    record.setParam ("penA.set", 0);
    // Rows with w == 0, the ones wired to the ratchets, get density 6; the rest get 4.
    record.setParam ("penA.density", w != 0 ? 4.0f : 6.0f);
    // Rows 7 and 11 get swing 3.5; other rows with m % 4 == 1 (1, 5, 9, 13) get 1.2; the rest get
    // none.
    record.setParam ("penA.swing", m == 7 || m == 11 ? 3.5f : v == 1 ? 1.2f : 0.0f);
    // Divisor 4 becomes (4 - 0.75) * 0.625 = 2.03125, and 3 becomes 1.40625.
    record.setParam ("penA.divA", dividerKnob (in.divisorA));
    record.setParam ("penA.divB", dividerKnob (in.divisorB));
    // The rule value cycles 0-3 and the limit cycles 2-4 with the row.
    record.setParam ("penA.rule", (float) v);
    record.setParam ("penA.limit", (float) (w + 2));

    // Row 12 gets 5.5 for the first argument, other rows with m % 4 == 2 get 3.6, and the rest get
    // 1.4.
    record.addOutputStage (m == 12 ? 5.5f : v == 2 ? 3.6f : 1.4f, v != 0 ? 0.36f : 0.24f, w != 0 ? 7 : 9, 4.8f);
    record.setParam ("out.master", in.master);
    record.setParam ("atlA.level", 9);
    record.setParam ("atlB.level", 9);
    record.setParam ("out.lev1", 9.5f);
    record.setParam ("out.lev2", 9.5f);
    record.setParam ("out.lev3", 7.5f);
    record.setParam ("out.lev4", 7.5f);

    row = std::move (record);
}

//==============================================================================================
// Rows 64-71: three voices at base pitch x (1, ratio 1, ratio 2), all envelopes cycling.
struct PadRow
{
    float basePitch; // Hz
    float ratio1;
    float ratio2;
    int models[3];
    const char* description;
};

// clang-format off
const PadRow padRows[] {
    { 130.81f, 1.4983f, 2.0f,    { 9,  24, 12 }, "A detuned saw bed, upper harmonics and soft sine fifth swell at independent rates." },
    { 65.41f,  1.4983f, 2.0f,    { 14, 24, 12 }, "A low saw swarm, organ harmonics and a sine octave drift as a deep, slow field." },
    { 174.61f, 1.2599f, 1.4983f, { 22, 23, 12 }, "Vowel and formant voices shimmer across a major triad." },
    { 98.0f,   1.3348f, 2.0f,    { 11, 30, 24 }, "Triangle, blown and harmonic voices rise and fall like tides in fourths." },
    { 55.0f,   2.0f,    2.9966f, { 10, 9,  12 }, "Square, saw and sine stack an octave and a twelfth into a dark hold." },
    { 146.83f, 1.5f,    1.7818f, { 16, 29, 24 }, "Toy-circuit, bowed and harmonic tones slowly ignite a minor-seventh chord." },
    { 110.0f,  1.1892f, 1.4983f, { 44, 14, 24 }, "A grain cloud, a saw swarm and harmonics hum a hazy minor chord." },
    { 73.42f,  1.4983f, 2.3784f, { 26, 15, 12 }, "Feedback FM, comb and sine layers wrap a low minor tenth in iron." },
};
// clang-format on

void buildPadRack (FactoryPatch& row, int p)
{
    // p must be 0-7, the size of padRows.
    const auto& in = padRows[p];
    auto record = freshRecord (row, "Pads & Drones");
    // Tempo rises 4 BPM per row, from 60 for row 0 to 88 for row 7.
    record.tempo = 60.0f + 4.0f * (float) p;
    record.description = in.description;
    record.placeModules ({ { "atlA", 1 },
                           { "atlB", 1 },
                           { "atlC", 1 },
                           { "casA", 1 },
                           { "envA", 1 },
                           { "lpgA", 1 },
                           { "dlyA", 1 },
                           { "revA", 1 },
                           { "out", 1 } });

    const char* const keys[3] { "atlA", "atlB", "atlC" };
    const float ratios[3] { 1.0f, in.ratio1, in.ratio2 };
    // The first two voices are detuned in opposite directions; the third stays at 0.
    const float fine[3] { -0.03f, 0.025f, 0.0f };
    for (int o = 0; o < 3; ++o)
    {
        const auto fo = (float) o;
        // Voice o plays basePitch * ratios[o] (row 0: 130.81, about 196.0 and 261.62). In the
        // slots where buildTwoVoiceRack passes attack and decay, the times grow with o and the
        // row, e.g. p = 1, o = 1 gives 2.45 and 4.2. The voice gets true where the other racks
        // pass false, and its last value is (4o + p % 3 + 5) * 400, which is 2000 for row 0's
        // first voice.
        record.addVoice (keys[o], o, in.models[o], in.basePitch * ratios[o], (float) (p % 3) * 0.65f + 2.5f,
                         0.55f * fo + 2.6f, 0.75f * fo + 1.3f + 0.4f * (float) (p % 3),
                         1.1f * fo + 2.5f + 0.6f * (float) (p % 4), true,
                         (4.0f * fo + (float) (p % 3) + 5.0f) * 400.0f);
        // The third voice is quieter at 2.2; atlA and atlB are set again to 6.7 after the output
        // stage.
        record.setParam (juce::String (keys[o]) + ".level", o == 2 ? 2.2f : 5.2f);
        record.setParam (juce::String (keys[o]) + ".fine", fine[o]);
        // All three timbre inputs share envA's fourth envelope, which is configured after the
        // loop.
        record.addCable ("envA", ThrusterArray::env4, keys[o], Atlas::timbreIn);
    }

    // The fourth envelope cycles slowly and moves all three timbres.
    record.setParam ("envA4.mode", 2);
    record.setParam ("envA4.attack", 5.5f);
    record.setParam ("envA4.decay", 7.3f);

    // The first argument steps through 6, 7.5 and 9 with p % 3.
    record.addOutputStage ((float) (p % 3) * 1.5f + 6.0f, 0.34f, 4, 5.8f);
    record.setParam ("out.master", 9.5f);
    record.setParam ("atlA.level", 6.7f);
    record.setParam ("atlB.level", 6.7f);

    row = std::move (record);
}
} // namespace

//==============================================================================================
const std::vector<int>& bassPattern (int index)
{
    static const std::vector<int> patterns[4] {
        { 0, 0, 3, 3, 5, 5, 4, 4 },
        { 0, -1, 0, 4, 3, -1, 5, 4 },
        { 0, 4, 0, -1, 3, 5, 3, -1 },
        { 0, 0, 0, 0, 3, 3, 4, 4 },
    };
    // index & 3 wraps any index onto the four patterns, e.g. 5 picks the second; the result refers
    // into a static table.
    return patterns[index & 3];
}

std::vector<int> melody (int index)
{
    // index & 15 wraps onto the first 16 melody patterns, and the chosen one is copied into a new
    // vector.
    const auto& pattern = melodyPatterns()[(size_t) (index & 15)];
    return { pattern.begin(), pattern.end() };
}

FactoryPatch freshRecord (const FactoryPatch& old, const juce::String& category)
{
    // Only the name survives from the old row; everything else starts from a default-constructed
    // FactoryPatch.
    FactoryPatch record;
    record.name = old.name;
    record.category = category;
    return record;
}

float dividerKnob (int divisor)
{
    // Each step of the divisor adds 0.625: 2 gives 0.78125, 4 gives 2.03125 and 7 gives 3.90625.
    return ((float) divisor - 0.75f) * 10.0f * 0.0625f;
}

void buildTwoVoiceRacks (std::vector<FactoryPatch>& rows)
{
    // rows must already hold at least twoVoiceRacksRow + 16 entries; operator[] does not check.
    for (int r = 0; r < 16; ++r)
        buildTwoVoiceRack (rows[(size_t) (twoVoiceRacksRow + r)], r);
}

void buildRhythmRacks (std::vector<FactoryPatch>& rows)
{
    // rows must already reach rhythmRacksRow + 15.
    for (int m = 0; m < 16; ++m)
        buildRhythmRack (rows[(size_t) (rhythmRacksRow + m)], m);
}

void buildPadRacks (std::vector<FactoryPatch>& rows)
{
    // rows must already reach padRacksRow + 7.
    for (int p = 0; p < 8; ++p)
        buildPadRack (rows[(size_t) (padRacksRow + p)], p);
}

} // namespace tulvex::factory
