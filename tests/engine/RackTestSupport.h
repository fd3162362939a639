/*
 * Helpers for engine tests that read a TulvexProcessor's cables, rack and parameters by module key
 * and compare them with the state ValueTree it keeps. treeCables and engineCables produce the same
 * CableRow shape, so expectTreeMirrorsEngine can compare the two lists with one EXPECT_EQ.
 * cableByKeys turns keys back into indices so tests can add cables. CallbackCounter hooks the two
 * editor callbacks for its own lifetime.
 */
#pragma once

#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <tuple>
#include <vector>

namespace tulvex::test
{

// One cable by keys, as CABLES stores it: source key, source port, destination key,
// destination port, colour slot.
using CableRow = std::tuple<juce::String, int, juce::String, int, int>;

inline std::vector<CableRow> treeCables (const juce::ValueTree& state)
{
    std::vector<CableRow> rows;
    // Rows keep the tree's child order, so the comparison with engineCables fails if the same
    // cables appear in a different order.
    for (const auto& c : state.getChildWithName ("CABLES"))
        rows.emplace_back (c["sk"].toString(), (int) c["sp"], c["dk"].toString(), (int) c["dp"], (int) c["colourSlot"]);
    return rows;
}

inline std::vector<CableRow> engineCables (const TulvexProcessor& processor)
{
    std::vector<CableRow> rows;
    // Rows follow the graph's cable order, with module indices turned into keys.
    for (const auto& c : processor.graph.getCables())
        rows.emplace_back (processor.moduleKeyForIndex (c.srcModule), c.srcPort,
                           processor.moduleKeyForIndex (c.dstModule), c.dstPort, cableColourSlot (c));
    return rows;
}

inline tulvex::Cable cableByKeys (const TulvexProcessor& processor, const char* source, int sourcePort,
                                  const char* dest, int destPort, int colour = -1)
{
    return { processor.moduleIndexForKey (source), sourcePort, processor.moduleIndexForKey (dest), destPort, colour };
}

inline juce::MemoryBlock stateBlock (TulvexProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline juce::String cabinetModules (TulvexProcessor& processor)
{
    return processor.parameters.state.getChildWithName ("CABINET")["modules"].toString();
}

// "key@slot" items of the placed rack, joined by ",".
inline juce::String placedRack (TulvexProcessor& processor)
{
    juce::StringArray items;
    for (const auto& entry : processor.getRackEntries())
        items.add (entry.key + "@" + juce::String (entry.slot));
    return items.joinIntoString (",");
}

// The tree mirrors the engine: CABLES equals the cable list, and exactly the modules CABINET
// names carry the engine's in-rack flag.
inline void expectTreeMirrorsEngine (TulvexProcessor& processor, const std::string& context = {})
{
    EXPECT_EQ (treeCables (processor.parameters.state), engineCables (processor)) << context;

    std::set<int> racked;
    // Keys whose index is negative are skipped, so a name in CABINET with no module behind it adds
    // nothing to the racked set.
    for (const auto& key : processor.getRackModuleKeys())
        if (const auto index = processor.moduleIndexForKey (key); index >= 0)
            racked.insert (index);

    for (int i = 0; i < processor.graph.getNumModules(); ++i)
        ASSERT_EQ (processor.graph.isInRack (i), racked.count (i) != 0)
            << context << ": module " << processor.moduleKeyForIndex (i);
}

inline float plainValue (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // An unknown id yields -12345, so a missing parameter fails a value comparison instead of
    // dereferencing null.
    return parameter == nullptr ? -12345.0f : parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlainValue (TulvexProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    // The plain value is mapped into the parameter's 0 to 1 range before the host is notified.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Counts the processor's two editor callbacks while it lives.
struct CallbackCounter
{
    explicit CallbackCounter (TulvexProcessor& p) : processor (p)
    {
        // Both lambdas capture this, so the counter must stay at its address while the hooks are
        // set. The destructor clears both hooks rather than restoring any earlier handlers.
        processor.onStateChanged = [this] { ++stateChanges; };
        processor.onRackChanged = [this] { ++rackChanges; };
    }

    ~CallbackCounter()
    {
        processor.onStateChanged = nullptr;
        processor.onRackChanged = nullptr;
    }

    void reset() { stateChanges = rackChanges = 0; }

    TulvexProcessor& processor;
    int stateChanges = 0;
    int rackChanges = 0;
};

} // namespace tulvex::test
