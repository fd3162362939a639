// The rack: CABINET "size" and "modules", placement in rows of six, and the engine's in-rack
// flags. Message thread.

#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"

namespace
{
// Rack sizes come from clamped input (4..24); this only keeps a stray internal value from making
// the occupancy flags huge.
constexpr int largestWorkingRackSize = 1024;

int workingSize (int size)
{
    return juce::jlimit (0, largestWorkingRackSize, size);
}

bool fitsInRow (int slot, int width)
{
    return slot % tulvex::rackRowSpaces + width <= tulvex::rackRowSpaces;
}

bool spacesFree (const std::vector<char>& occupied, int slot, int width)
{
    for (int s = slot; s < slot + width; ++s)
        if (s < 0 || s >= (int) occupied.size() || occupied[(size_t) s] != 0)
            return false;
    return true;
}

void occupy (std::vector<char>& occupied, int slot, int width)
{
    for (int s = slot; s < slot + width; ++s)
        if (s >= 0 && s < (int) occupied.size())
            occupied[(size_t) s] = 1;
}
} // namespace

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
    return tulvex::readWholeNumber (parameters.state.getChildWithName ("CABINET")["size"], 0);
}

void TulvexProcessor::setRackSize (int spaces)
{
    ensureCabinet();
    parameters.state.getChildWithName ("CABINET")
        .setProperty ("size", juce::jlimit (tulvex::smallestRackSize, tulvex::largestRackSize, spaces), nullptr);
    notifyRackChanged();
}

std::vector<tulvex::RackEntry> TulvexProcessor::getRackEntries()
{
    ensureCabinet();
    const auto size = workingSize (getRackSize());
    const auto text = parameters.state.getChildWithName ("CABINET")["modules"].toString();

    std::vector<char> occupied ((size_t) juce::jmax (size, 1), 0);
    std::vector<tulvex::RackEntry> entries;

    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        if (item.trim().isEmpty())
            continue;

        const auto at = item.indexOfChar ('@');
        const auto key = (at >= 0 ? item.substring (0, at) : item).trim();
        const auto width = moduleWidth (key);
        const auto wanted = at >= 0 ? tulvex::readWholeNumber (item.substring (at + 1), 0) : -1;

        if (wanted >= 0 && wanted + width > size)
        {
            entries.push_back ({ key, wanted });
            continue;
        }

        if (wanted >= 0 && fitsInRow (wanted, width) && spacesFree (occupied, wanted, width))
        {
            occupy (occupied, wanted, width);
            entries.push_back ({ key, wanted });
            continue;
        }

        auto slot = size;
        for (int s = 0; s + width <= size; ++s)
        {
            if (fitsInRow (s, width) && spacesFree (occupied, s, width))
            {
                slot = s;
                occupy (occupied, s, width);
                break;
            }
        }
        entries.push_back ({ key, slot });
    }
    return entries;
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
    entries.erase (std::remove_if (entries.begin(), entries.end(), [&] (const tulvex::RackEntry& e) { return e.key == key; }),
                   entries.end());

    const auto size = workingSize (getRackSize());
    const auto width = moduleWidth (key);
    if (size <= 0)
        return;

    std::vector<char> occupied ((size_t) size, 0);
    for (const auto& entry : entries)
        if (entry.slot >= 0 && entry.slot + moduleWidth (entry.key) <= size)
            occupy (occupied, entry.slot, moduleWidth (entry.key));

    // Start in the wanted space's row, moved left as far as the module needs to stay in it.
    auto start = wantedSpace < 0 ? 0 : juce::jmin (wantedSpace, juce::jmax (size - width, 0));
    start = start / tulvex::rackRowSpaces * tulvex::rackRowSpaces
            + juce::jmin (start % tulvex::rackRowSpaces, tulvex::rackRowSpaces - width);

    const auto fits = [&] (int s) { return s >= 0 && s + width <= size && fitsInRow (s, width) && spacesFree (occupied, s, width); };

    // Outward from the start; at equal distance the later space wins.
    for (int d = 0; d < size; ++d)
    {
        for (const auto candidate : { start + d, start - d })
        {
            if (fits (candidate))
            {
                entries.push_back ({ key, candidate });
                setRackModules (entries);
                return;
            }
        }
    }
}

void TulvexProcessor::setRackModules (const std::vector<tulvex::RackEntry>& entries)
{
    juce::StringArray items;
    for (const auto& entry : entries)
        items.add (entry.key + "@" + juce::String (entry.slot));

    ensureCabinet();
    parameters.state.getChildWithName ("CABINET").setProperty ("modules", items.joinIntoString (","), nullptr);
    syncRackToEngine();
    notifyRackChanged();
}

void TulvexProcessor::syncRackToEngine()
{
    std::vector<int> indices;
    for (const auto& key : getRackModuleKeys())
        if (const auto index = moduleIndexForKey (key); index >= 0)
            indices.push_back (index);

    graph.setInRack (indices);
}
