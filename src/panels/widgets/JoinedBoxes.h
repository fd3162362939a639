#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace tulvex
{

// Joins repaint boxes while a join adds at most `slack` square units to what the two cover: each
// box costs the rack's layer a pass through its panels and the window a blit of its own, so boxes
// close to one another are cheaper as one.
void joinBoxes (std::vector<juce::Rectangle<int>>& boxes, int64_t slack);

} // namespace tulvex
