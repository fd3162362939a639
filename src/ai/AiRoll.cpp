/*
 * Turns the random or repatch settings stored in the processor state into a request for the
 * assistant: a prompt text plus the values the reply must keep. buildRollRequest reads a copy of
 * the state and draws every random choice from one generator seeded with seed, so the same seed
 * and settings repeat the same choices. applyRollOverrides later writes the drawn theme, cable
 * theme and capacity onto the parsed reply and drops the rows of locked controls.
 */
#include "ai/AiRoll.h"

#include "dsp/MusicTables.h"
#include "engine/TulvexProcessor.h"
#include "generation/Reknob.h"
#include "generation/SoundDirection.h"
#include "panels/LookColours.h"

namespace tulvex::ai
{

namespace
{
// Indexed by the sound palette, 0 to 11, and written into the prompt only when the direction is
// not 0.
const char* const styleNames[] = { "Swelling pads", "Cinematic",  "Melodic", "Synth pop", "House", "Techno",
                                   "Trance",        "Industrial", "IDM",     "Breakbeat", "Dub",   "Berlin school" };
const char* const rootNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
// One line per direction, 0 to 3; a direction of 4 is replaced before it is used as an index here.
const char* const directionText[] = {
    "Explore evolving modular textures, contrasts and space. A tune or regular beat is optional.\n",
    "Compose interesting pitched phrases or harmonic layers; vary articulation and timbre instead of only plucks.\n",
    ("Build an interesting rhythmic soundscape with contrasting percussion, syncopation or polyrhythms. Avoid turning "
     "every voice into a pitched melody.\n"),
    "Combine a memorable melodic idea with a contrasting rhythmic layer, bass or harmony where the rack permits.\n",
};

int pairsFor (int value)
{
    // Maps a size setting to a count of pairs, clamped to 2..12: 4 gives 2, 13 gives 7 and 24
    // gives 12.
    return value < 4 ? 2 : (value > 24 ? 12 : (value + 1) / 2);
}

juce::var property (const juce::ValueTree& root, const char* name, const juce::var& fallback)
{
    return root.getProperty (name, fallback);
}
} // namespace

int rollCapacity (int sizeMin, int sizeMax, juce::Random& rng)
{
    const int a = pairsFor (sizeMin), b = pairsFor (sizeMax);
    const int lo = juce::jmin (a, b), hi = juce::jmax (a, b);
    // Only even capacities come out, and the two bounds may arrive in either order: min 4 and max
    // 24 give 4 + 2 * nextInt (11), so 4 to 24 in steps of 2.
    return 2 * lo + 2 * rng.nextInt (hi - lo + 1);
}

AiRollRequest buildRollRequest (TulvexProcessor& processor, bool repatch, int seed)
{
    // Settings are read from a snapshot, so nothing here alters the live tree.
    const auto root = processor.parameters.state.createCopy();
    juce::Random rng (seed);
    AiRollRequest roll;
    roll.repatch = repatch;

    roll.direction = soundDirection (root);
    // A direction of 4 is drawn anew from 0 to 3.
    if (roll.direction == 4)
        roll.direction = rng.nextInt (4);

    // Repatch keeps the current rack size, and so does a random draw with the case-size switch
    // off.
    if (repatch || ! (bool) property (root, "randCaseSize", true))
        roll.rackCapacity = processor.getRackSize();
    else
        roll.rackCapacity =
            rollCapacity ((int) property (root, "randSizeMin", 4), (int) property (root, "randSizeMax", 24), rng);

    // A followed MIDI clock sets the tempo; only without one is it drawn.
    const auto clockBpm = processor.ioBus.clockBpm.load();
    // A clock reading of 0 or below counts as no clock, even when following the clock is on.
    roll.tempoFromClock = (bool) property (root, "ioClock", true) && clockBpm > 0.0f;
    roll.tempo = roll.tempoFromClock ? (double) clockBpm : pickTempo (root, rng);

    if (! repatch)
    {
        if ((bool) property (root, "randTheme", true))
            roll.theme =
                (rng.nextInt (16) + juce::jlimit (0, 16, (int) property (root, "theme", defaultFinish)) + 1) % 17;
        // The same scheme with 7 cable styles: adding 1 to 6 never returns the current style.
        if ((bool) property (root, "randCableWay", true))
            roll.cableTheme =
                (rng.nextInt (6) + juce::jlimit (0, 6, (int) property (root, "cableway", defaultCableStyle)) + 1) % 7;
    }

    int style = (int) property (root, "soundPalette", -1);
    // Out-of-range palettes, including the -1 default, are replaced only when the style will
    // appear in the prompt.
    if (roll.direction != 0 && (style < 0 || style > 11))
        style = rng.nextInt (12);

    if (repatch)
    {
        const auto held = loadKnobSet (root, (bool) property (root, "rpUseAnimLocks", false));
        // A knob variation of 0 or less locks every float parameter; otherwise only the parameters
        // in the held knob set are locked.
        const bool lockAll = (double) property (root, "rpKnobVar", 0.25) <= 0.0;
        for (auto* parameter : processor.getParameters())
            if (auto* knob = dynamic_cast<juce::AudioParameterFloat*> (parameter))
                if (lockAll || held.count (knob->getParameterID()) > 0)
                    roll.locked.insert (knob->getParameterID());
    }

    const auto directionName = soundDirections()[roll.direction];
    juce::String text;
    text << (repatch ? "AI Repatch" : "AI Random") << " / " << directionName << "\n";
    text << (repatch ? "Create a distinctly different self-playing sound using exactly this rack. Rebuild its cabling "
                       "and rethink the sound design. Preserve modules, positions, case size and recorded loops.\n"
                     : "Design a fresh, original self-playing patch from individual modules. Surprise me with a "
                       "coherent sound, not a factory variation.\n");
    text << "Direction: " << directionName << ". " << directionText[roll.direction];
    if (roll.direction != 0)
        text << "Style: " << styleNames[style] << ". ";
    text << "Tempo " << juce::String (roll.tempo, 1) << " BPM"
         << (roll.tempoFromClock ? " from the external MIDI clock" : "") << ". ";
    // With key variation off, root and scale are clamped into their table ranges before they are
    // used as indexes.
    if ((bool) property (root, "soundVaryKeyScale", true))
        text << "Choose a fresh musical key and scale.\n";
    else
        text << "Key " << rootNames[juce::jlimit (0, 11, (int) property (root, "soundRoot", 0))] << ", scale "
             << scaleTable[(size_t) juce::jlimit (0, 15, (int) property (root, "soundScale", 11))].name << ".\n";
    text << "Rack capacity: " << roll.rackCapacity
         << " spaces; fit all module widths into that capacity and six-space rows. Output and an audible autonomous "
            "voice take priority over extra modules. ";
    text << "Keep theme=-1 and cableTheme=-1; VNX handles the appearance locks.\n";
    // Repatch and random each read their own reverb, delay and MIDI switches.
    text << ((bool) property (root, repatch ? "rpReverb" : "randReverb", true)
                 ? "Use audible reverb with connected send and stereo returns if it fits/is racked. "
                 : "Do not add a reverb path. ");
    text << ((bool) property (root, repatch ? "rpDelay" : "randDelay", true)
                 ? "Use a clearly audible musical echo if it fits/is racked.\n"
                 : "Do not add a delay path.\n");
    text << "No MIDI input is required: midiRequired=false. ";
    if (! (bool) property (root, repatch ? "rpMidi" : "randomMidi", true))
        text << "Do not use MIDI input. ";

    if (repatch)
    {
        // Only locked controls of racked modules are named in the prompt, while applyRollOverrides
        // drops every locked row.
        const auto racked = processor.getRackModuleKeys();
        juce::StringArray kept;
        for (const auto& id : roll.locked)
            if (racked.contains (processor.moduleKeyForParameter (id)))
                kept.add (id);
        if (! kept.isEmpty())
            text << "Keep these controls unchanged: " << kept.joinIntoString (",") << ". ";
        // The fraction is shown as a percentage: 0.25 gives 25%.
        text << "Knob variation preference: " << juce::roundToInt ((double) property (root, "rpKnobVar", 0.25) * 100.0)
             << "%. ";
        // The all-modules request takes precedence when both switches are on.
        if ((bool) property (root, "rpAllModules", false))
            text << "Give every available module a purposeful role. ";
        else if ((bool) property (root, "rpAllOsc", false))
            text << "Use every oscillator at comfortable mix levels. ";
        text << "Cable density preference: "
             << ((bool) property (root, "rpDensityRandom", false)
                     ? juce::String ("choose a fresh density")
                     : juce::String ((double) property (root, "rpDensity", 0.6), 2))
             << ". ";
    }
    else
    {
        // The range is passed on as stored, with two decimals; its ends are not ordered or clamped
        // here.
        text << "Cable density range: " << juce::String ((double) property (root, "randPatchMin", 0.12), 2) << " to "
             << juce::String ((double) property (root, "randPatchMax", 1.0), 2) << ". ";
    }
    // The seed appears in the text, so different seeds give different prompts even when every draw
    // matches.
    text << "Keep source and master levels comfortable. Choose a distinct musical identity for this discovery "
         << juce::String (seed) << "; this number is only a variation cue. Return a short original name.";
    roll.prompt = text;
    return roll;
}

void applyRollOverrides (const AiRollRequest& roll, juce::var& reply)
{
    auto* object = reply.getDynamicObject();
    // A reply that is not an object is left unchanged.
    if (object == nullptr)
        return;
    object->setProperty ("theme", roll.theme);
    object->setProperty ("cableTheme", roll.cableTheme);
    object->setProperty ("caseSize", roll.rackCapacity);
    object->setProperty ("midiRequired", false);
    // Rows for locked controls are removed, so the reply carries no value for them.
    if (auto* rows = object->getProperty ("parameters").getArray())
        rows->removeIf ([&roll] (const juce::var& row) { return roll.locked.count (row["id"].toString()) > 0; });
}

} // namespace tulvex::ai
