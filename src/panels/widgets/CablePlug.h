#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tulvex
{

// The "OUT" / "IN" tag drawn over a socket centred at `point`, shared by jacks and the cable overlay.
void drawCablePlug (juce::Graphics& g, juce::Point<float> point, bool isOutput, float alpha);

} // namespace tulvex
