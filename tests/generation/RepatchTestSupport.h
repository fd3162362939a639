/*
 * Shared helpers for generation tests: they build a processor whose state root carries generation
 * settings, read parameters as plain or normalised values, check that a generated rack and its
 * cables keep the layout, cable, range and naming rules, and render silence block by block. Each
 * helper works on a processor the caller owns and keeps no state of its own. renderBlocks calls
 * prepareToPlay itself, so a freshly made processor can be passed straight in.
 */
#pragma once

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/PatchNames.h"
#include "generation/RackSetup.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <memory>

namespace tulvex::test
{

// A processor with the generation settings given as root properties, prepared to render.
inline std::unique_ptr<TulvexProcessor> makeGenerator (const juce::NamedValueSet& settings = {})
{
    // Settings are written with a null undo manager, so no undo step is recorded. An empty set
    // gives a default processor.
    auto processor = std::make_unique<TulvexProcessor>();
    for (const auto& setting : settings)
        processor->parameters.state.setProperty (setting.name, setting.value, nullptr);
    return processor;
}

inline juce::String stateText (TulvexProcessor& processor)
{
    const auto xml = processor.createStateXml();
    // A processor that produces no state XML gives an empty string instead of a null dereference.
    return xml != nullptr ? xml->toString() : juce::String();
}

inline float plainValue (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // Unknown IDs give NaN, which compares unequal to every number. An expectation on a missing
    // parameter therefore fails instead of matching some default.
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : std::nanf ("");
}

// Every ranged parameter's normalised value, by ID.
inline std::map<juce::String, float> knobValues (TulvexProcessor& processor)
{
    // Keyed by parameter ID in a sorted map, so two snapshots compare with == and can be looked up
    // by ID. Parameters that are not ranged are left out.
    std::map<juce::String, float> values;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();
    return values;
}

// Every rule a generated rack and its cables must keep; failures name the seed.
inline void expectLegalPatch (TulvexProcessor& processor, const juce::String& where)
{
    const auto size = processor.getRackSize();
    const auto entries = processor.getRackEntries();
    // owner maps each rack space to the index of the entry that occupies it, or -1 while free, so
    // a second claim on a space shows up as an overlap.
    std::vector<int> owner ((size_t) size, -1);
    juce::StringArray keys;
    auto bridge = false;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto width = processor.moduleWidth (entry.key);
        keys.add (entry.key);
        bridge = bridge || entry.key == "out";
        EXPECT_GE (entry.slot, 0) << where << " " << entry.key;
        EXPECT_LE (entry.slot + width, size) << where << " " << entry.key << " outside the rack";
        // slot % 6 is the position within a six-space row. A module of width 2 at slot 5 gives 5 +
        // 2 = 7 > 6 and is reported as crossing the row end.
        EXPECT_LE (entry.slot % 6 + width, 6) << where << " " << entry.key << " crosses a row end";
        // The loop stops at the rack size and clamps negative slots to 0, so an entry that already
        // failed the checks above cannot index owner out of range.
        for (int s = entry.slot; s < entry.slot + width && s < size; ++s)
        {
            EXPECT_EQ (owner[(size_t) juce::jmax (0, s)], -1) << where << " overlap at space " << s;
            owner[(size_t) juce::jmax (0, s)] = (int) i;
        }
        EXPECT_GE (processor.moduleIndexForKey (entry.key), 0) << where << " unknown key " << entry.key;
    }
    // At least one entry must have the key "out".
    EXPECT_TRUE (bridge) << where << " has no Bridge";

    const auto cables = processor.copyCables();
    // The total cable count may not exceed 192.
    EXPECT_LE ((int) cables.size(), 192) << where;
    for (const auto& cable : cables)
    {
        EXPECT_TRUE (processor.graph.isValidCable (cable)) << where;
        // Both ends of each cable must be modules in the rack, found by mapping the module index
        // back to its key.
        EXPECT_TRUE (keys.contains (processor.moduleKeyForIndex (cable.srcModule)))
            << where << " cable from unracked " << processor.moduleKeyForIndex (cable.srcModule);
        EXPECT_TRUE (keys.contains (processor.moduleKeyForIndex (cable.dstModule)))
            << where << " cable into unracked " << processor.moduleKeyForIndex (cable.dstModule);
    }

    for (auto* parameter : processor.getParameters())
    {
        const auto value = parameter->getValue();
        // Every normalised value must be finite and within 0..1. NaN fails the isfinite check.
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
            << where << " " << parameter->getName (64) << " = " << value;
    }

    const auto root = processor.parameters.state;
    const auto name = root["patchName"].toString();
    // The text before the first space must be a known adjective, and the text after it a known
    // noun.
    EXPECT_TRUE (patchNameAdjectives().contains (name.upToFirstOccurrenceOf (" ", false, false))
                 && patchNameNouns().contains (name.fromFirstOccurrenceOf (" ", false, false)))
        << where << " name \"" << name << "\"";
}

// Renders `seconds` at 48 kHz in blocks of 256 and hands each block's start and length to
// `read`, which looks at the module buffers of that block.
template <typename Read>
void renderBlocks (TulvexProcessor& processor, double seconds, Read&& read)
{
    constexpr int blockSize = 256;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The block count truncates. One second is 48000 / 256 = 187.5, so 187 blocks (47872 samples)
    // are rendered.
    const auto blocks = (int) (seconds * 48000.0 / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        // Cleared before every block, so the processor always receives silent input and any signal
        // read back comes from the modules.
        buffer.clear();
        processor.processBlock (buffer, midi);
        // read gets the block's starting sample, b * 256, widened to 64 bits before the multiply.
        read ((int64_t) b * blockSize, blockSize);
    }
}

} // namespace tulvex::test
