#pragma once

#include <juce_core/juce_core.h>
#include <cstring>
#include <initializer_list>

namespace tulvex
{

// A 64-bit key (FNV-1a over whole 32-bit words, a step per number rather than per byte) of the
// numbers a widget's drawing depends on, for picture caches; computed on every paint.
inline juce::uint64 shapeKey (std::initializer_list<float> values)
{
    juce::uint64 hash = 14695981039346656037ull;
    for (const auto v : values)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        hash = (hash ^ bits) * 1099511628211ull;
    }
    return hash;
}

} // namespace tulvex
