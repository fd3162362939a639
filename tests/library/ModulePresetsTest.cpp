/*
 * Tests the built-in module presets. modulePresetsFor returns each module type's preset list in
 * menu order, and applyBuiltInPreset writes a preset's suffix/value pairs onto one module
 * instance's parameters. presetNameForModule names which preset the current values match. The
 * checks cover the full menus and the exact stored pairs, then apply every preset to each type's
 * first instance and confirm that only the preset's own parameters move. Channel presets are also
 * checked to touch only the channels they name.
 */
#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "library/LibraryTestSupport.h"
#include "library/ModulePreset.h"
#include "library/PresetMatching.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>

namespace tulvex::test
{
namespace
{

// The menu of every type, name by name, in order.
const std::pair<const char*, std::vector<const char*>> menus[] {
    { "osc",
      { "Pure Sine", "Soft Fold", "Deep Fold", "Metallic FM", "Bell", "Slow Vibrato", "Timbre Sweep", "Sub Bass" } },
    { "atl",
      { "Soft Fold", "Wide Saw Cloud", "Sub Foundation", "Glass FM", "Harmonic Air", "Vocal Current", "Wave Map",
        "Wave Line", "Struck Bell (trigger)", "Bowed String" } },
    { "pdx", { "Liquid Glass", "Reed Choir", "Metal Orbit", "Slow Folding", "Memory Fragments" } },
    { "cas", { "Warm Pair", "Vocal and Air", "Twin Notches", "Ladder Motion" } },
    { "env", { "Pluck (all)", "Percussive", "Organ Sustain", "Slow Swell", "LFO Slow", "LFO Fast", "Staggered Quad" } },
    { "lpg", { "Struck (all)", "VCA Only", "Filter Only", "Half Open", "Drone Open" } },
    { "flt", { "Lowpass Warm", "Bandpass Vocal", "Highpass Air", "Resonant Sweep", "Three-Band" } },
    { "dly", { "Slapback", "Dotted Eighth", "Ping-Pong 1/8", "Triplet Wash", "Tape Warble", "Dub Infinite" } },
    { "rev", { "Small Room", "Concert Hall", "Cathedral", "Infinite Space", "Bright Plate", "Dark Chamber" } },
    { "sou", { "Slow Drift", "Nervous", "Coin Toss", "Octave Steps", "Sparse Highs", "Sparse Lows" } },
    { "pen", { "Straight 1/8", "Swung", "Prime Dividers", "Fibonacci", "Thinned Tock", "Ratchet Chaos" } },
    { "mm", { "Utility Set", "Four Attenuators", "Dual Slew + VCA", "LFO Bank", "Envelope Pair" } },
    { "rot", { "Minor Circle", "Pentatonic", "Whole Tone", "Glide Wheel", "Fast Twelve" } },
    { "seq", { "A: 8 Minor", "A: 16 Pent", "A: Glide Line", "A+B Polyrhythm", "Free (no quant)" } },
    { "spc", { "Flat", "Vocal Formant", "Bright Tilt", "Dark Tilt", "Vocoder Follow", "Comb" } },
    { "rtr", { "Static Corners", "Slow Orbit", "Counter Spin", "Centred Mono", "Fast Rotor" } },
    { "mix", { "Unity", "Spread Wide", "Mono Sum", "Preamp Boost" } },
    { "kbd", { "Direct", "Legato Glide", "Octave Up", "Octave Down", "Fifth Up" } },
    { "tws", { "Clean PD", "Pinched", "8-Bit", "Broken Console", "Twist LFO", "Crush FM", "Sub Grit" } },
    { "shf", { "Subtle Detune", "Barberpole", "Bell Metal", "Inharmonic", "Extreme", "Thin Chorus" } },
};

juce::String firstInstance (const juce::String& typeKey)
{
    // Resolves a type key to its first instance key, e.g. "lpg" to the key that the "1.mode"
    // suffixes extend. An unknown type gives an empty string, which the caller asserts against.
    const auto* type = findPoolType (typeKey);
    return type != nullptr ? instanceKey (*type, 0) : juce::String();
}

float plain (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // Converts the stored normalised value back into the parameter's own range, so checks can
    // compare with the plain numbers in the presets.
    return parameter->convertFrom0to1 (parameter->getValue());
}

TEST (ModulePresets, EveryTypeListsItsPresetsInMenuOrder)
{
    size_t total = 0;
    for (const auto& [type, names] : menus)
    {
        const auto& presets = modulePresetsFor (type);
        ASSERT_EQ (presets.size(), names.size()) << type;
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_STREQ (presets[i].name, names[i]) << type;
        total += presets.size();
    }
    // The twenty menus above add up to 8+10+5+4+7+5+5+6+6+6+6+5+5+5+6+5+4+5+7+6 = 116 presets.
    EXPECT_EQ (total, 116u);

    // Instance keys, unlisted types, the empty string, upper case and a trailing space all give an
    // empty list, so the lookup is by exact type key.
    for (const auto* key : { "loop", "prg", "out", "midi", "osc1", "envB", "", "OSC", "dly " })
        EXPECT_TRUE (modulePresetsFor (key).empty()) << key;
    // A key built at run time returns the very same list object, so matching is by string content
    // and the list is not rebuilt per call.
    EXPECT_EQ (&modulePresetsFor ("osc"), &modulePresetsFor (juce::String ("os") + "c"));
}

TEST (ModulePresets, SelectedRowsHoldTheirExactPairs)
{
    using Pairs = std::vector<std::pair<juce::String, float>>;
    struct Row
    {
        const char* type;
        const char* name;
        Pairs pairs;
    };
    // Suffixes are appended directly to the instance key: single modules use ".name", and channel
    // modules prefix the channel number, as in "1.mode".
    const Row rows[] {
        { "osc", "Sub Bass", { { ".transpose", -12.0f }, { ".timbre", 5.0f }, { ".sym", 6.0f }, { ".order", 1.0f } } },
        { "dly",
          "Dub Infinite",
          { { ".sync", 1 }, { ".divA", 5 }, { ".divB", 5 }, { ".fb", 1.02f }, { ".damp", 2600 }, { ".pingpong", 1 } } },
        { "dly", "Dotted Eighth", { { ".sync", 1 }, { ".divA", 7 }, { ".divB", 5 }, { ".fb", 0.45f } } },
        { "lpg", "Half Open", { { "1.mode", 1 }, { "1.level", 4 } } },
        { "mix",
          "Spread Wide",
          { { "1.pan", -1 },
            { "2.pan", 1 },
            { "3.pan", -0.5f },
            { "4.pan", 0.5f },
            { "5.pan", -0.2f },
            { "6.pan", 0.2f } } },
        { "cas",
          "Ladder Motion",
          { { "1.mode", 0 },
            { "2.mode", 0 },
            { "1.cutoff", 650 },
            { "2.cutoff", 1800 },
            { "1.resonance", 4 },
            { "2.resonance", 3 },
            { "1.drive", 2 },
            { "2.drive", 1 },
            { "1.cv", 0.25f },
            { "2.cv", -0.2f } } },
        { "seq", "Free (no quant)", { { "A.quant", 0 }, { "B.quant", 0 } } },
        { "pdx",
          "Metal Orbit",
          { { ".tableA", 0 },
            { ".tableB", 3 },
            { ".warp", 1.5f },
            { ".morph", 4 },
            { ".index", 1.4f },
            { ".modfreq", 660 },
            { ".track", 1 },
            { ".pitchMod", 1 } } },
        { "env", "Percussive", { { "1.mode", 0 }, { "1.attack", 0.0008f }, { "1.decay", 0.07f } } },
        { "tws", "Sub Grit", { { ".transpose", -12 }, { ".twist", 6 }, { ".crush", 3 } } },
    };
    for (const auto& row : rows)
    {
        const ModulePreset* found = nullptr;
        // The loop does not stop at the first hit, so the last preset with the name is the one
        // checked.
        for (const auto& preset : modulePresetsFor (row.type))
            if (juce::String (preset.name) == row.name)
                found = &preset;
        ASSERT_NE (found, nullptr) << row.name;
        ASSERT_EQ (found->values.size(), row.pairs.size()) << row.name;
        for (size_t i = 0; i < row.pairs.size(); ++i)
        {
            EXPECT_EQ (juce::String (found->values[i].first), row.pairs[i].first) << row.name;
            // Compared exactly: stored pairs must match in order and value, not just within a
            // tolerance.
            EXPECT_EQ (found->values[i].second, row.pairs[i].second) << row.name << " " << row.pairs[i].first;
        }
    }

    // Same name, separate lists.
    EXPECT_STREQ (modulePresetsFor ("osc")[1].name, "Soft Fold");
    EXPECT_STREQ (modulePresetsFor ("atl")[0].name, "Soft Fold");
    // "Soft Fold" exists in both menus but at different positions and with a different first
    // suffix.
    EXPECT_STRNE (modulePresetsFor ("osc")[1].values[0].first, modulePresetsFor ("atl")[0].values[0].first);
}

using ModulePresetsApplied = TemporaryHome;

TEST_F (ModulePresetsApplied, ApplyingOnePresetSetsExactlyItsValues)
{
    TulvexProcessor processor;
    for (const auto& [type, names] : menus)
    {
        const auto key = firstInstance (type);
        ASSERT_TRUE (key.isNotEmpty()) << type;
        for (const auto& preset : modulePresetsFor (type))
        {
            // Resetting before each preset means values left by the previous preset cannot make
            // this one look applied.
            processor.resetModuleParameters (key);
            std::map<juce::String, float> before;
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    before[ranged->getParameterID()] = ranged->getValue();

            applyBuiltInPreset (processor.parameters, key, preset);

            std::map<juce::String, float> expected;
            for (const auto& [suffix, value] : preset.values)
            {
                auto* parameter = processor.parameters.getParameter (key + suffix);
                ASSERT_NE (parameter, nullptr) << preset.name << " " << suffix;
                const auto& range = parameter->getNormalisableRange();
                // Every preset value must lie inside its parameter's range, or the check after
                // applying could not hold.
                EXPECT_TRUE (value >= range.start && value <= range.end)
                    << preset.name << " " << suffix << " " << value;
                expected[key + suffix] = value;
            }

            for (const auto& [id, normalised] : before)
            {
                auto* parameter = processor.parameters.getParameter (id);
                if (const auto it = expected.find (id); it != expected.end())
                {
                    const auto span = parameter->getNormalisableRange().end - parameter->getNormalisableRange().start;
                    // The tolerance scales with the range: a span of 20 allows 20e-5 + 1e-6 =
                    // 2.01e-4 in plain units.
                    EXPECT_NEAR (plain (processor, id), it->second, 1.0e-5f * span + 1.0e-6f)
                        << preset.name << " " << id;
                }
                else
                {
                    // Parameters outside the preset must keep their exact normalised value,
                    // including those of other modules.
                    EXPECT_EQ (parameter->getValue(), normalised) << preset.name << " changed " << id;
                }
            }

            // The caption names this preset, or an earlier one of the menu that these values also fit.
            const auto caption = presetNameForModule (processor.parameters, key, type);
            const auto& list = modulePresetsFor (type);
            const auto at =
                std::find_if (list.begin(), list.end(), [&] (const ModulePreset& p) { return caption == p.name; });
            // The caption may name an earlier preset whose pairs these values also satisfy, but
            // never a later one.
            EXPECT_TRUE (at != list.end() && at <= list.begin() + (&preset - list.data()))
                << preset.name << " shows " << caption;
        }
    }
}

TEST (ModulePresets, ChannelPresetsLeaveOtherChannelsAlone)
{
    TulvexProcessor processor;
    const auto& halfOpen = modulePresetsFor ("lpg")[3];
    ASSERT_STREQ (halfOpen.name, "Half Open");
    for (int channel = 1; channel <= 4; ++channel)
        processor.parameters.getParameter ("lpgC" + juce::String (channel) + ".level")->setValueNotifyingHost (0.9f);

    applyBuiltInPreset (processor.parameters, "lpgC", halfOpen);
    // "Half Open" carries only channel 1 pairs, giving mode 1 and level 4 on channel 1.
    EXPECT_NEAR (plain (processor, "lpgC1.level"), 4.0f, 1.0e-4f);
    EXPECT_NEAR (plain (processor, "lpgC1.mode"), 1.0f, 1.0e-4f);
    for (int channel = 2; channel <= 4; ++channel)
        EXPECT_EQ (processor.parameters.getParameter ("lpgC" + juce::String (channel) + ".level")->getValue(), 0.9f);

    // Spectra's "Flat" sets bands 1 to 8 only.
    processor.parameters.getParameter ("spcA.b9")->setValueNotifyingHost (0.2f);
    applyBuiltInPreset (processor.parameters, "spcA", modulePresetsFor ("spc")[0]);
    EXPECT_NEAR (plain (processor, "spcA.b8"), 6.0f, 1.0e-4f);
    // Band 9 keeps its exact normalised 0.2 because "Flat" has no pair for it, while band 8 is set
    // to 6.
    EXPECT_EQ (processor.parameters.getParameter ("spcA.b9")->getValue(), 0.2f);
}

} // namespace
} // namespace tulvex::test
