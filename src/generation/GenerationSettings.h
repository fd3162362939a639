#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <limits>
#include <optional>

// The root properties of the rack-state tree that steer and remember generation, animation and
// program slots. Every reader and writer names a key through these constants, and every read
// goes through readSetting: a stored value that is missing, not finite or not readable as the
// key's type reads as the default, then the key's clamp applies.
namespace tulvex::settings
{

struct BoolKey
{
    const char* name;
    bool defaultValue;
};

struct IntKey
{
    const char* name;
    int defaultValue;
    int low = std::numeric_limits<int>::min();
    int high = std::numeric_limits<int>::max();
};

struct RealKey
{
    const char* name;
    double defaultValue;
    double low = std::numeric_limits<double>::lowest();
    double high = std::numeric_limits<double>::max();
};

struct TextKey
{
    const char* name;
};

// Repatch.
inline constexpr RealKey rpDensity { "rpDensity", 0.6, 0.0, 1.0 };
inline constexpr BoolKey rpDensityRandom { "rpDensityRandom", false };
inline constexpr RealKey rpMelodic { "rpMelodic", 0.7, 0.0, 1.0 };
inline constexpr BoolKey rpMelodicRandom { "rpMelodicRandom", false };
inline constexpr RealKey rpKnobVar { "rpKnobVar", 0.25, 0.0, 1.0 };
inline constexpr RealKey rpStack { "rpStack", 0.45, 0.0, 1.0 };
inline constexpr BoolKey rpAllModules { "rpAllModules", false };
inline constexpr BoolKey rpAllOsc { "rpAllOsc", false };
inline constexpr BoolKey rpReverb { "rpReverb", true };
inline constexpr BoolKey rpDelay { "rpDelay", true };
inline constexpr BoolKey rpMidi { "rpMidi", true };
inline constexpr BoolKey rpReorder { "rpReorder", false };
inline constexpr BoolKey rpFlowOrder { "rpFlowOrder", false };
inline constexpr BoolKey rpUseAnimLocks { "rpUseAnimLocks", false };

// Random. The rack-size bounds are read with readRackSizeBound.
inline constexpr BoolKey randCaseSize { "randCaseSize", true };
inline constexpr IntKey randSizeMin { "randSizeMin", 4, 4, 24 };
inline constexpr IntKey randSizeMax { "randSizeMax", 24, 4, 24 };
inline constexpr BoolKey randCaseVary { "randCaseVary", false };
inline constexpr RealKey randCaseMin { "randCaseMin", 0.55, 0.0, 1.0 };
inline constexpr RealKey randCaseMax { "randCaseMax", 1.0, 0.0, 1.0 };
inline constexpr RealKey randPatchMin { "randPatchMin", 0.12, 0.0, 1.0 };
inline constexpr RealKey randPatchMax { "randPatchMax", 1.0, 0.0, 1.0 };
inline constexpr RealKey randKnobVar { "randKnobVar", 0.3, 0.0, 1.0 };
inline constexpr RealKey randStack { "randStack", 0.2, 0.0, 1.0 };
inline constexpr BoolKey randomMidi { "randomMidi", true };
inline constexpr BoolKey randReverb { "randReverb", true };
inline constexpr BoolKey randDelay { "randDelay", true };
inline constexpr BoolKey randTheme { "randTheme", true };
inline constexpr BoolKey randCableWay { "randCableWay", true };
inline constexpr IntKey randomDefaultsVersion { "randomDefaultsVersion", 0 };

// Sound direction and music. "soundPalette" outside 0..11 means "shuffle", so it is not clamped.
inline constexpr IntKey soundDirection { "soundDirection", 4, 0, 4 };
inline constexpr IntKey soundPalette { "soundPalette", -1 };
inline constexpr BoolKey soundVaryKeyScale { "soundVaryKeyScale", true };
inline constexpr IntKey soundRoot { "soundRoot", 0, 0, 11 };
inline constexpr IntKey soundScale { "soundScale", 11, 0, 15 };
inline constexpr IntKey soundTempoMin { "soundTempoMin", 60, 40, 220 };
inline constexpr IntKey soundTempoMax { "soundTempoMax", 160, 40, 220 };

// Reknob.
inline constexpr RealKey rkAmount { "rkAmount", 0.45, 0.05, 1.0 };
inline constexpr BoolKey rkMelodic { "rkMelodic", true };
inline constexpr BoolKey rkUseAnimLocks { "rkUseAnimLocks", false };

// Animation and knob locks.
inline constexpr BoolKey animOn { "animOn", false };
inline constexpr RealKey animAmount { "animAmount", 0.35, 0.0, 1.0 };
inline constexpr BoolKey animAmountRandom { "animAmountRandom", false };
inline constexpr RealKey animVariance { "animVariance", 0.5, 0.0, 1.0 };
inline constexpr BoolKey animVarianceRandom { "animVarianceRandom", false };
inline constexpr RealKey animSpeed { "animSpeed", 0.5, 0.0, 1.0 };
inline constexpr BoolKey animMelodic { "animMelodic", true };
inline constexpr TextKey animKnobMode { "animKnobMode" }; // "all", "none" or "custom" (default)
inline constexpr TextKey knobHeld { "knobHeld" };

// Memories written by the generator for its next run and for display.
inline constexpr IntKey lastSoundDirection { "lastSoundDirection", 0, 0, 3 };
inline constexpr RealKey generationTempo { "generationTempo", 0.0 };
inline constexpr BoolKey smartArrangement { "smartArrangement", false };
inline constexpr TextKey smartIdea { "smartIdea" };
inline constexpr TextKey musicPhrase { "musicPhrase" };
inline constexpr TextKey musicGroove { "musicGroove" };
inline constexpr TextKey generationNotice { "generationNotice" };
inline constexpr TextKey patchName { "patchName" };
inline constexpr TextKey patchIdea { "patchIdea" };
inline constexpr RealKey rpLastDensity { "rpLastDensity", 0.0 };
inline constexpr IntKey rpLastCableCount { "rpLastCableCount", 0 };
inline constexpr TextKey randSmart { "randSmart" };
inline constexpr TextKey rpSmart { "rpSmart" };
inline constexpr TextKey rkSmart { "rkSmart" };

// Shuffle bags: a comma list of the indices not yet drawn and the last index drawn. The last
// five kinds keep one bag per palette, named by the key followed by the palette number.
struct BagKey
{
    const char* bag;
    const char* last;
    int count;
    bool perPalette;
};

inline constexpr BagKey paletteBag { "paletteBag", "lastPalette", 12, false };
inline constexpr BagKey rhythmPaletteBag { "rhythmPaletteBag", "lastRhythmPalette", 7, false };
inline constexpr BagKey rhythmKitBag { "rhythmKitBag", "rhythmKit", 8, false };
inline constexpr BagKey rhythmSceneBag { "rhythmSceneBag", "rhythmScene", 8, false };
inline constexpr BagKey rhythmColourBag { "rhythmColourBag", "rhythmColour", 8, false };
inline constexpr BagKey rhythmFormBag { "rhythmFormBag", "rhythmForm", 4, false };
inline constexpr BagKey voiceBag { "voiceBag", "voiceCharacter", 6, false };
inline constexpr BagKey motifBag { "motifBag", "lastMotif", 16, true }; // 80 for palette 2
inline constexpr BagKey bassBag { "bassBag", "lastBass", 8, true };
inline constexpr BagKey harmonyBag { "harmonyBag", "lastHarmony", 4, true };
inline constexpr BagKey grooveBag { "grooveBag", "lastGroove", 8, true };

// The property names of a bag (the palette is ignored for bags kept once).
struct BagNames
{
    juce::Identifier bag;
    juce::Identifier last;
};
BagNames bagNames (const BagKey& key, int palette = 0);

// Program slot sources "prgSlot0".."prgSlot7": "f:" + factory index, "l:" + file path, or empty.
constexpr int programSlotCount = 8;
juce::Identifier programSlotKey (int slot);

//==============================================================================================
bool readSetting (const juce::ValueTree& root, const BoolKey& key);
int readSetting (const juce::ValueTree& root, const IntKey& key);
double readSetting (const juce::ValueTree& root, const RealKey& key);
juce::String readSetting (const juce::ValueTree& root, const TextKey& key);

// A value read as a bool, whole number or number; nothing when it is missing or unreadable.
std::optional<bool> readBoolValue (const juce::var& value);
std::optional<int> readIntValue (const juce::var& value);
std::optional<double> readRealValue (const juce::var& value);

// "randSizeMin" / "randSizeMax": clamped to 4..24, then odd values raised by one.
int readRackSizeBound (const juce::ValueTree& root, const IntKey& key);

// Plain property writes, never an undo step.
void writeSetting (juce::ValueTree root, const BoolKey& key, bool value);
void writeSetting (juce::ValueTree root, const IntKey& key, int value);
void writeSetting (juce::ValueTree root, const RealKey& key, double value);
void writeSetting (juce::ValueTree root, const TextKey& key, const juce::String& value);

//==============================================================================================
// The keys each option panel's "RESET TO DEFAULTS" removes. Nothing resets the Random, sound,
// slot or bag keys.
juce::Array<juce::Identifier> animateResetKeys();
juce::Array<juce::Identifier> repatchResetKeys();
juce::Array<juce::Identifier> reknobResetKeys();
void removeSettings (juce::ValueTree root, const juce::Array<juce::Identifier>& keys);

// States from before "randomDefaultsVersion" 2 open with direction Any and with panels and
// cables unlocked; later states are left alone.
void migrateRandomDefaults (juce::ValueTree root);

} // namespace tulvex::settings
