#pragma once

#include "generation/RandomDraw.h"

#include <utility>
#include <vector>

namespace tulvex
{

// Fisher-Yates from the last element down: one draw per element after the first, none for a
// list of fewer than two.
template <typename T>
void shuffleInPlace (juce::Random& rng, std::vector<T>& list)
{
    if (list.size() < 2)
        return;
    for (auto i = (int) list.size() - 1; i >= 1; --i)
    {
        const auto j = drawBelow (rng, i + 1);
        std::swap (list[(size_t) i], list[(size_t) j]);
    }
}

} // namespace tulvex
