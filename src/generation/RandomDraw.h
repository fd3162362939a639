#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// A uniform draw in 0..n-1. JUCE 7's nextInt (0) asserts, yet empty ranges occur in generation:
// they still advance the generator (so later draws stay in step) and give 0.
inline int drawBelow (juce::Random& rng, int n)
{
    if (n <= 0)
    {
        rng.nextInt();
        return 0;
    }
    return rng.nextInt (n);
}

// a + nextFloat() * (b - a).
inline float randomBetween (juce::Random& rng, float a, float b)
{
    return a + rng.nextFloat() * (b - a);
}

} // namespace tulvex
