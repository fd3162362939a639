/*
 * Holds a fixed table of patching hints and the lookup that picks one for a cable. Each rule gives
 * source module types, source jacks, destination types and destination jacks as space-separated
 * word lists or "*", followed by a number and a sentence of advice. findPatchRule tests the rules
 * top to bottom and returns the index of the first whose four lists all match, so the table's
 * order decides which hint wins. stripSuffix trims trailing digits and capitals from a name.
 */
#include "engine/PatchRules.h"

namespace tulvex
{

// The table is built once, on the first call, as a function-local static with thread-safe
// initialisation. It is returned by reference, so an index from findPatchRule stays valid.
// Specific rules sit above broad ones. A "dly" out to "rev" in cable finds the delay-into-reverb
// rule before the later "lpg flt ... dly" to "rev" rule. An "osc" to "out" in cable skips the rule
// whose sources are processors and lands on the raw-drone one.
const std::vector<PatchRule>& patchRules()
{
    // clang-format off
    static const std::vector<PatchRule> rules {
        { "osc tws atl pdx", "final out", "lpg", "in", 10.0f,
          "The classic struck voice. The Iris Gate closes tone and volume together, so every note blooms and decays like a plucked string." },
        { "osc tws atl pdx", "sine modosc", "lpg", "in", 7.0f,
          "A purer wave through the gate: soft, round, marimba-like notes." },
        { "osc tws atl pdx", "final out sine modosc modulator", "flt", "in", 7.0f,
          "The Prism filter sweeps the tone smoothly - good for pads, basses and slow movement." },
        { "osc tws atl pdx", "final out sine modosc modulator", "spc", "in", 6.0f,
          "The Spectra bank splits the sound into bands, for vocal and metallic colours." },
        { "osc tws atl pdx", "final out sine modosc modulator", "shf", "in", 5.0f,
          "Frequency shifting pulls the harmonics out of tune with each other: bells and clangs." },
        { "osc tws atl pdx", "final out sine modosc modulator", "spc", "mod", 4.0f,
          "A second source as the modulator makes the filter bank talk, vocoder-style." },
        { "sou", "white pink red", "lpg", "in", 7.0f,
          "Noise through a gate is percussion: hats and snares with a short envelope, gusts with a long one." },
        { "sou", "white pink red", "flt", "in", 6.0f,
          "Filtered noise is wind, surf and breath - sweep the filter slowly." },
        { "sou", "white pink red", "spc", "in", 5.0f,
          "Noise through the filter bank gives pitched, whistling tones." },
        { "dly", "out", "rev", "in", 8.0f,
          "Delay into reverb is the classic send chain: echoes that melt into a tail." },
        { "lpg flt cas spc shf mix mm", "*", "dly", "in", 6.0f,
          "A delay after the shaping repeats each note in time with itself." },
        { "lpg flt cas spc shf mix mm dly", "*", "rev", "in", 6.0f,
          "Reverb puts the voice in a room; after the gate it keeps each strike's attack crisp." },
        { "lpg flt cas spc shf dly rev mix mm loop", "*", "out", "in", 8.0f,
          "This is how you hear it: The Bridge is the way out to your speakers." },
        { "osc tws atl pdx sou", "*", "out", "in", 3.0f,
          "Straight out with no gate sounds like a raw drone. Through an Iris Gate first is usually better." },
        { "lpg", "out", "flt cas spc shf", "in", 5.0f,
          "Shaping after the gate keeps the pluck and recolours it." },
        { "env", "env", "lpg", "cv", 10.0f,
          "This is what makes the gate strike: each trigger opens it, and the optocoupler lets it fall back naturally." },
        { "env", "env", "osc", "timbre", 8.0f,
          "Brightness follows each note, so attacks bite and tails mellow." },
        { "env", "env", "tws", "twist", 8.0f,
          "Folding follows each note: harmonics flare on the attack and settle." },
        { "env", "env", "flt", "cv", 7.0f,
          "The classic per-note filter sweep." },
        { "env", "env", "shf", "cv", 5.0f,
          "The shift glides with each note, for a falling, sci-fi zap." },
        { "env", "env", "osc tws atl pdx", "pitch", 3.0f,
          "A little envelope on pitch gives drum-like pitch drops. Turn it down for subtlety." },
        { "seq rot loop midi kbd", "cv pitch", "osc tws atl pdx", "pitch", 10.0f,
          "A stepped voltage into pitch plays a melody: each stage is a note." },
        { "seq rot", "cv", "osc", "timbre", 5.0f,
          "A sequence on timbre changes the tone every step: rhythm in the colour, not the notes." },
        { "seq rot", "cv", "flt", "cv", 5.0f,
          "The filter opens and closes in step with the sequence." },
        { "seq rot midi kbd loop pen", "pulse gate tick div tock", "env", "trig", 10.0f,
          "Pulses fire the envelope: one note per step." },
        { "pen", "ratchet", "env", "trig", 8.0f,
          "Ratchet bursts retrigger the envelope, for rolls and stutters." },
        { "pen", "tick div tock ratchet", "seq", "clk", 9.0f,
          "The clock walks the sequencer forward one stage per tick." },
        { "pen", "tick div tock", "rot loop", "clk clkIn", 8.0f,
          "Keeps this module in time with the rest of the rack." },
        { "*", "pulse gate tick div tock bar ratchet chg", "sou", "srvPulse qrvPulse", 6.0f,
          "Each pulse samples a fresh random voltage: random notes or colours, in time." },
        { "*", "pulse gate tick div tock bar", "pen", "clkIn ratIn", 5.0f,
          "Lets another rhythm drive the clock, so the rack follows it." },
        { "*", "pulse gate tick div tock bar ratchet chg", "env", "trig", 6.0f,
          "Any pulse can fire an envelope." },
        { "sou", "fluct", "osc", "timbre", 8.0f,
          "Slow random voltage on timbre makes the tone wander like something alive." },
        { "sou", "fluct", "tws", "twist", 8.0f,
          "The fold drifts on its own, so a held note never sounds the same twice." },
        { "sou", "fluct", "flt", "cv", 7.0f,
          "The filter breathes on its own: a pad that never quite repeats." },
        { "sou", "fluct", "mix", "panCv", 7.0f,
          "The voice drifts around the stereo field." },
        { "sou", "fluct", "dly", "tcv", 6.0f,
          "Random drift on delay time gives tape-like wow and flutter." },
        { "sou", "fluct", "shf", "cv", 5.0f,
          "The shift wanders, so the bell tones never settle." },
        { "sou", "srv qrv", "osc tws atl pdx", "pitch", 7.0f,
          "Stored random voltage on pitch plays a new random note each time it is clocked." },
        { "sou", "srv qrv", "osc", "timbre", 6.0f,
          "A new tone colour on every clock pulse." },
        { "midi kbd", "vel press", "osc", "timbre", 7.0f,
          "Play harder, sound brighter: expression into tone." },
        { "midi kbd", "vel press", "lpg", "cv", 6.0f,
          "Harder playing opens the gate further." },
        { "mix", "env", "osc", "timbre", 6.0f,
          "The mix's own loudness drives the tone, so the patch reacts to itself." },
        { "mix", "env", "flt", "cv", 6.0f,
          "The filter follows the loudness of the mix: a self-ducking, pumping effect." },
        { "*", "*", "out", "level", 5.0f,
          "Raises this channel's level from the knob setting: 10 V adds the full range. Lower the knob for envelope control." },
        { "*", "*", "out", "pan", 5.0f,
          "Moves the channel across stereo. From centre, -5 V is left and +5 V is right." },
        { "*", "*", "rot", "rate", 5.0f,
          "Changes the internal step speed: +1.2 V doubles it. External clock pulses still advance the sequence directly." },
        { "*", "*", "rot", "glide", 5.0f,
          "Adds glide between notes. +10 V adds the full glide range." },
        { "*", "*", "rot", "stages", 5.0f,
          "Changes the sequence length: +1 V adds one stage, limited to 1-12." },
        { "env seq rot", "*", "atl", "trigger", 8.0f,
          "Strikes Atlas percussion, plucked and bell models. Use a clock or envelope for repeated notes." },
        { "env sou", "*", "atl", "timbre colour", 7.0f,
          "Moves the macro model's tone. Set the TIM CV or COL CV amount to control the depth." },
        { "env sou", "*", "pdx", "warp morph", 8.0f,
          "Moves the waveshaping drive or crossfade between the two tables." },
        { "env seq rot", "*", "cas", "cutoff", 8.0f,
          "Sweeps this independent ladder filter. The CV amount controls depth and direction." },
        { "osc tws atl pdx", "*", "cas", "in", 8.0f,
          "Shapes this voice through one of Cascade's independent filter sections." },
        { "*", "*", "osc", "symmetry", 5.0f,
          "Offsets the wavefolder symmetry for moving harmonics. One volt adds one knob unit." },
        { "*", "*", "osc", "modfreq", 5.0f,
          "Changes modulation oscillator frequency: +1.2 V doubles its rate." },
        { "*", "*", "osc", "modindex", 5.0f,
          "Adds modulation depth. Select Pitch, Timbre or Amp as the destination to hear it." },
        { "*", "*", "env", "attack decay", 5.0f,
          "Changes envelope time: +2 V doubles it; negative voltage makes it shorter." },
        { "*", "*", "spc", "tiltCv", 4.0f,
          "Tilts the filter bank's balance between low and high bands." },
        { "*", "*", "mix", "panCv", 4.0f,
          "Moves this channel around the stereo field." },
        { "*", "*", "dly", "tcv", 4.0f,
          "Modulates the delay time." },
        { "*", "*", "mm", "in mod", 2.0f,
          "Through a Utility Bay, to scale or invert it first." },
    };
    // clang-format on
    return rules;
}

juce::String stripSuffix (const juce::String& name)
{
    // Walks back from the end while the character is a digit or an ASCII capital: "flt2" gives
    // "flt", "lpgB1" gives "lpg", and "panCv" stays whole because 'v' is lowercase.
    int end = name.length();
    // end > 1 keeps the first character even when it qualifies, so "A1" gives "A". An empty name
    // skips the loop and comes back empty.
    while (end > 1)
    {
        // end - 1 is always a valid index here, since end stays above 1.
        const auto c = name[end - 1];
        // Uppercase here means only 'A' to 'Z'; any other capital ends the walk.
        if (! (juce::CharacterFunctions::isDigit (c) || (c >= 'A' && c <= 'Z')))
            break;
        --end;
    }
    // When nothing was trimmed, end equals the length and the whole name is returned unchanged.
    return name.substring (0, end);
}

bool wordListMatch (const juce::String& list, const juce::String& value)
{
    // Only the whole list "*" is a wildcard. Inside a longer list, "*" is an ordinary word that
    // matches only the value "*".
    if (list == "*")
        return true;
    // A fresh StringArray is built on every call; nothing is cached between lookups.
    juce::StringArray words;
    // The list is split on spaces with no quote characters, so "final out" is the two words
    // "final" and "out".
    words.addTokens (list, " ", "");
    // ignoreCase is false, so "pitch" matches only the exact word, not "Pitch" or "pit".
    return words.contains (value, false);
}

// Takes the four names exactly as given; any trimming, such as stripSuffix, has to happen before
// the call.
int findPatchRule (const juce::String& sourceType, const juce::String& sourceJack, const juce::String& destinationType,
                   const juce::String& destinationJack)
{
    const auto& rules = patchRules();
    // The first match returns at once, so a "seq" jack "pulse" into "env" jack "trig" stops at the
    // per-step trigger rule and never reaches the later any-pulse-fires-an-envelope rule.
    for (size_t i = 0; i < rules.size(); ++i)
    {
        const auto& rule = rules[i];
        // All four lists must match. && stops at the first list that fails, so a rule whose source
        // types differ is rejected without checking the others.
        if (wordListMatch (rule.sourceTypes, sourceType) && wordListMatch (rule.sourceJacks, sourceJack)
            && wordListMatch (rule.destinationTypes, destinationType)
            && wordListMatch (rule.destinationJacks, destinationJack))
            return (int) i;
    }
    // Reached when no rule fits. An "env" jack "env" into "out" jack "in" fails the two out-in
    // rules on source type and the wildcard out rules on jack, so it returns -1.
    return -1;
}

} // namespace tulvex
