#pragma once

#include <juce_core/juce_core.h>
#include <cstring>
#include <initializer_list>

namespace tulvex
{

// A 64-bit key (FNV-1a) of the numbers a widget's drawing depends on, for picture caches.
inline juce::uint64 shapeKey (std::initializer_list<float> values)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (const auto v : values)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

} // namespace tulvex
