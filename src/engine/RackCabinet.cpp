// The rack: CABINET "size" and "modules" and the engine's in-rack flags; the placement
// arithmetic is in RackPlacement. Message thread.

#include "engine/RackPlacement.h"
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"

// Creates CABINET if needed and fills only a missing "size" or "modules" with the defaults, never
// overwriting stored values; every rack accessor calls this first, so the child always exists when
// read.
void TulvexProcessor::ensureCabinet()
{
    auto cabinet = parameters.state.getOrCreateChildWithName ("CABINET", nullptr);
    if (! cabinet.hasProperty ("size"))
        cabinet.setProperty ("size", tulvex::defaultRackSize, nullptr);
    if (! cabinet.hasProperty ("modules"))
        cabinet.setProperty ("modules", tulvex::defaultRackModules, nullptr);
}

int TulvexProcessor::getRackSize()
{
    ensureCabinet();
    // 0 is the fallback handed to readWholeNumber for a "size" it cannot read.
    return tulvex::readWholeNumber (parameters.state.getChildWithName ("CABINET")["size"], 0);
}

void TulvexProcessor::setRackSize (int spaces)
{
    ensureCabinet();
    // Clamped to 4..24, so asking for 30 stores 24. Modules that no longer fit are laid out as
    // unracked on the next read.
    parameters.state.getChildWithName ("CABINET").setProperty (
        "size", juce::jlimit (tulvex::smallestRackSize, tulvex::largestRackSize, spaces), nullptr);
    notifyRackChanged();
}

std::vector<tulvex::RackEntry> TulvexProcessor::getRackEntries()
{
    ensureCabinet();
    const auto text = parameters.state.getChildWithName ("CABINET")["modules"].toString();
    // The layout is recomputed from the stored text on every call; nothing is cached.
    return tulvex::layOutRack (tulvex::parseRackItems (text), getRackSize(), &moduleWidth);
}

juce::StringArray TulvexProcessor::getRackModuleKeys()
{
    juce::StringArray keys;
    for (const auto& entry : getRackEntries())
        keys.add (entry.key);
    return keys;
}

void TulvexProcessor::placeModule (const juce::String& key, int wantedSpace)
{
    auto entries = getRackEntries();
    // The module's own entry is removed first, so the space it held counts as free in the search.
    entries.erase (
        std::remove_if (entries.begin(), entries.end(), [&] (const tulvex::RackEntry& e) { return e.key == key; }),
        entries.end());

    const auto space = tulvex::findFreeSpace (entries, getRackSize(), moduleWidth (key), wantedSpace, &moduleWidth);
    // When nothing fits, the stored rack is left unchanged and no notification is sent.
    if (space < 0)
        return;

    entries.push_back ({ key, space });
    setRackModules (entries);
}

void TulvexProcessor::setRackModules (const std::vector<tulvex::RackEntry>& entries)
{
    juce::StringArray items;
    // Written as comma-joined "key@slot" items, the form parseRackItems reads back.
    for (const auto& entry : entries)
        items.add (entry.key + "@" + juce::String (entry.slot));

    ensureCabinet();
    parameters.state.getChildWithName ("CABINET").setProperty ("modules", items.joinIntoString (","), nullptr);
    syncRackToEngine();
    notifyRackChanged();
}

// Every entry's key, including entries laid out past the rack size, is looked up; keys with no
// module index are left out of the list given to the graph.
void TulvexProcessor::syncRackToEngine()
{
    std::vector<int> indices;
    for (const auto& key : getRackModuleKeys())
        if (const auto index = moduleIndexForKey (key); index >= 0)
            indices.push_back (index);

    graph.setInRack (indices);
}
