/*
 * Holds the fixed texts placed into the patch prompt: one guide sentence per module family, the
 * operating rules, and the response JSON schema with its heading and closing line. moduleGuideText
 * maps a module key to its family sentence for moduleTypeRow. buildPatchPrompt and
 * appendResponseSchema join the other strings into the prompt.
 */
#include "ai/PromptTexts.h"

namespace tulvex::ai
{
namespace
{
// One guide entry: a key or key prefix and the sentence the prompt shows for modules it matches.
struct GuideRow
{
    const char* key;
    const char* sentence;
};

// Tested in order: "midi" and "out" by equality, the rest as key prefixes.
const GuideRow guideRows[] {
    { "midi", "Translator: external MIDI pitch/gates/clock; not an autonomous source." },
    { "out", "The Bridge: mandatory stereo output, four audio input channels with level/pan and CV. Multiple cables "
             "into an input sum." },
    { "osc", "Waveform Reactor: complex oscillator, waveshaping, symmetry, internal modulation; principal audio plus "
             "modulation outputs." },
    { "atl", "Atlas: select a synthesis model to suit the voice. Plucked, Bell, Metal Drum, Kick, Cymbal and Snare "
             "need trigger pulses; other models sustain. Timbre/Colour meanings depend on model." },
    { "pdx", "Paradox: principal tables A/B, warp/morph, independent modulation oscillator, selectable "
             "range/wave/pitch/sync and modulation destinations. Final is the shaped main voice; sine is clean, mod is "
             "a second voice or audio modulation source." },
    { "tws", "Warp Core: digital oscillator with twist/crush and internal modulation; useful for edge, metallic tones "
             "and contrasting voices." },
    { "env", "Thruster Array: four independent envelopes. Transient=0 follows a trigger with a complete attack/decay; "
             "Sustained=1 needs a held gate; Cyclic=2 repeats without input. Attack/decay are seconds; outs env1..4 "
             "drive CV, not audio." },
    { "lpg", "Iris Gate: four low-pass gate/VCA channels. Inputs in1..4 are audio, cv1..4 control their matching "
             "channel. level is a CV offset: use level=0 for fully closing percussion; envelope opens it. Gate=0 VCA, "
             "Combo=1 woody filtered decay, Filter=2 filtering." },
    { "cas", "Cascade: two independent filters A/B, each LP/BP/HP/Notch. A is not internally connected to B. Route "
             "each section's input/output; cutoff, resonance, drive and signed CV amount belong to that section." },
    { "flt", "Prism: continuously morphing filter with cutoff/resonance CV; use to animate spectral balance." },
    { "seq", "Flight Path: two independently clocked 16-step lanes A/B, each CV and pulse out. Set run=1 for internal "
             "clock, rate in Hz. For external clock stop internal run. Quantize/root/scale apply to stage knobs; vary "
             "step values and play states for phrases." },
    { "rot", "Orbit: 12-step rotary sequence with CV and pulse out; internal run/rate or external clock, "
             "scale/root/quantize, glide, per-stage values/play states. Rate/glide/stages have CV." },
    { "pen", "Pulsar: autonomous run/rate clock with swing, divA/divB, density-thinned tock and ratchet. Different "
             "divisor sets create interlocking or irregular rhythms; divisions are not oscillator pitches." },
    { "sou", "Uncertainty Drive: noise and random modulation; clocked random changes need a clock. Useful for "
             "accents/drift, optional rather than mandatory in every rhythm." },
    { "dly", "Time Rift: stereo delay. For a parallel send set mix=1, keep a separate dry path, connect wet L/R "
             "returns. sync uses host/module tempo and divA/divB; tcvA/B modulate time, not clock input. Feedback is "
             "0..1, not a 0..10 level." },
    { "rev", "Void Chamber: stereo reverb. For parallel sends set mix=1 with separate dry audio and audible L/R wet "
             "returns. Size, decay(seconds), damp(Hz), pre(seconds), diffusion and modulation shape its space." },
    { "mm", "Utility Bay: four independent configurable cells (attenuator, slew, AR, VCA, LFO); cells 1/2 process CV "
            "and cells 3/4 process audio. Choose type before k1/k2; controls change meaning with type. Use to reduce "
            "CV depth, smooth motion or add a small envelope/LFO." },
    { "mix", "Conflux: audio mixing with per-channel level/pan; use for more voices than the output's four channels." },
    { "rtr", "Vector Field: CV-controlled audio routing/crossfading for motion and distribution." },
    { "shf", "Doppler: frequency shifting, useful for inharmonic motion, not normal equal-tempered transposition." },
    { "spc", "Spectra: 16-band filter bank, not an oscillator. Carrier audio goes to in, optional analysis audio to "
             "mod; odd/even/all are filtered outputs. Response follows the analysis, tilt shapes spectral balance." },
    { "loop", "Memory Core: recording/looping audio. An empty looper is not a sound source; do not depend on "
              "pre-existing recordings in a new patch." },
    { "kbd", "Contact Plate: touch/manual pitch and gates. A self-playing patch needs autonomous clocks/envelopes "
             "instead of depending on touch." },
};
} // namespace

// The first matching row wins: "osc3" matches "osc", "envB" matches "env", and "mixA" fails the
// exact test for "midi" and then matches "mix". A key matching no row, such as one starting with
// "prg", gets an empty string.
juce::String moduleGuideText (const juce::String& key)
{
    for (const auto& row : guideRows)
    {
        const juce::String rowKey (row.key);
        // Only midi and out use equality, since they are single instances; every other family has
        // numbered or lettered instances such as "seq2" or "rotA".
        const auto exact = rowKey == "midi" || rowKey == "out";
        if (exact ? key == rowKey : key.startsWith (rowKey))
            return row.sentence;
    }
    return {};
}

// Sent verbatim after the mode text in every prompt; its level and effect targets are in plain
// parameter units, the same units the control rows report.
const char* const operatingRulesText =
    "VNX OPERATING RULES:\n"
    "Design voice roles from the request: bass/lead/harmony, pad, percussion or texture. Give each role its own source "
    "and its own path to the output, and keep the number of voices small enough that each one is heard.\n"
    "Audio path: oscillator, then an optional filter, then an Iris Gate channel whose cv input is driven by an "
    "envelope, then The Bridge or a Conflux mixer. Put effects on a branch taken after the gate: send the gated audio "
    "to the effect input and bring both stereo returns back to separate output or mixer channels, keeping the dry "
    "path. Stereo returns go left and right.\n"
    "Struck sounds: a pulse triggers a Thruster Array envelope in Transient mode, and that envelope opens an Iris Gate "
    "channel in Combo mode for a woody decay. Slow pads and drones use long Cyclic envelopes, or Sustained envelopes "
    "held by a gate, with long attack and decay times. Plucked, Bell, Metal Drum, Kick, Cymbal and Snare models of "
    "Atlas need trigger pulses at the trigger input; its sustained models need a gate or envelope after them.\n"
    "Melodies: connect a sequencer lane's CV output to the oscillator pitch input and the same lane's pulse output to "
    "the envelope trigger of that voice. Stage knobs with quantize on select scale degrees of the chosen root and "
    "scale. Pitch CV offsets: one volt moves the coarse pitch by ten semitones, so use small stage values for close "
    "intervals.\n"
    "Clocks: rates are in hertz. A quarter-note rate is BPM/60 and an eighth-note rate is BPM/30. Build polyrhythms "
    "from Pulsar divisions or from lanes with different step counts rather than from unrelated free rates, so the "
    "parts stay locked together. Start every clock and sequencer you patch with run=1 unless an external clock drives "
    "it, and give percussion its own divisions instead of reusing the melody's pulse.\n"
    "Modulation: keep CV depth modest; slow random or LFO movement of a cutoff or timbre by a small amount sounds "
    "better than full sweeps. Effects: delay feedback between 0.25 and 0.55, reverb decay between 2 and 7 seconds, and "
    "effect mixes that leave the dry sound in front.\n"
    "Levels: The Bridge master is squared, so small changes have big effects. Start sources around 4 to 6, Bridge "
    "channels around 4 to 7 and the master around 5 to 7; lower a level rather than raise others when a voice is too "
    "loud. Keep the peak clearly below full scale: several voices, a resonant filter and a long reverb add up "
    "quickly.\n"
    "Send the smallest complete set of changed parameters that makes the sound work. VNX allocates slots, validates "
    "signal types, checks the audio, saves the version and handles Undo/Redo, so do not describe those steps. Never "
    "send parameters of modules you did not rack, and never patch a cable to a module outside the rack. Prefer a "
    "clear, musical result with few modules over a crowded rack, and keep names and summaries plain.";

// A JSON Schema for the reply. Every listed property is required and no others are allowed, and
// basePreset is limited to -2 or -1. Module and parameter entries are two-element rows of strings
// or numbers, and cable entries are five-element rows. What each row position means comes from the
// prompt text, not from the schema.
const char* const responseSchemaText =
    R"({"type":"object","additionalProperties":false,)"
    R"("required":["name","summary","basePreset","caseSize","modules","parameters","removeCables","addCables","theme","cableTheme","midiRequired"],)"
    R"("properties":{"name":{"type":"string"},"summary":{"type":"string"},)"
    R"("basePreset":{"type":"integer","enum":[-2,-1]},"caseSize":{"type":"integer"},)"
    R"("modules":{"type":"array","items":{"$ref":"#/$defs/pair"}},)"
    R"("parameters":{"type":"array","items":{"$ref":"#/$defs/pair"}},)"
    R"("removeCables":{"type":"array","items":{"$ref":"#/$defs/cable"}},)"
    R"("addCables":{"type":"array","items":{"$ref":"#/$defs/cable"}},)"
    R"("theme":{"type":"integer"},"cableTheme":{"type":"integer"},"midiRequired":{"type":"boolean"}},)"
    R"("$defs":{"pair":{"type":"array","minItems":2,"maxItems":2,"items":{"anyOf":[{"type":"string"},{"type":"number"}]}},)"
    R"("cable":{"type":"array","minItems":5,"maxItems":5,"items":{"anyOf":[{"type":"string"},{"type":"number"}]}}}})";

// appendResponseSchema places this heading, then the schema, then the closing line after the
// prompt.
const char* const schemaHeading = "\nREQUIRED JSON RESPONSE SCHEMA:\n";
const char* const schemaClosing = "\nReturn exactly one JSON object matching this schema, with no prose or markdown.";

} // namespace tulvex::ai
