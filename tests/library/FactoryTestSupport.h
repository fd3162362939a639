#pragma once

#include "library/FactoryPatch.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Text forms of factory rows that tests compare: cables as "src.port>dst.port" and parameter
// values at six significant digits (enough to catch any edit, loose enough for the last bits of
// single-precision arithmetic), plus a digest of a row's whole parameter and cable lists.
namespace tulvex::test
{

inline const FactoryPatch& factoryRow (int index)
{
    return factoryPatches()[(size_t) index];
}

inline juce::String valueText (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.6g", (double) value);
    return text;
}

inline juce::String cableText (const FactoryCable& c)
{
    return c.srcKey + "." + juce::String (c.srcPort) + ">" + c.dstKey + "." + juce::String (c.dstPort);
}

inline juce::String cableListText (const FactoryPatch& patch)
{
    juce::StringArray items;
    for (const auto& c : patch.cables)
        items.add (cableText (c));
    return items.joinIntoString (" ");
}

inline juce::String moduleListText (const FactoryPatch& patch)
{
    juce::StringArray items;
    for (const auto& m : patch.modules)
        items.add (m.key + "@" + juce::String (m.slot));
    return items.joinIntoString (",");
}

// FNV-1a over every parameter (in order, repeats included), every cable, the modules, the rack
// size and the tempo.
inline uint64_t factoryDigest (const FactoryPatch& patch)
{
    juce::String text;
    for (const auto& p : patch.params)
        text << p.id << "=" << valueText (p.value) << ";";
    text << "|" << cableListText (patch) << "|" << moduleListText (patch) << "|" << patch.rackSize << "|"
         << valueText (patch.tempo);

    uint64_t hash = 14695981039346656037ull;
    for (auto* c = text.toRawUTF8(); *c != 0; ++c)
    {
        hash ^= (uint8_t) *c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The knobs that define a row's sound in its group, as "id=value" (the value that counts).
inline juce::String keyParamText (const FactoryPatch& patch, const std::vector<const char*>& ids)
{
    juce::StringArray items;
    for (auto* id : ids)
    {
        const auto missing = -9999.0f;
        const auto value = factoryParamValue (patch, id, missing);
        if (value != missing)
            items.add (juce::String (id) + "=" + valueText (value));
    }
    return items.joinIntoString (" ");
}

} // namespace tulvex::test
