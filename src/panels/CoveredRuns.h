#pragma once

#include <juce_graphics/juce_graphics.h>
#include <utility>
#include <vector>

namespace tulvex
{

// Where an ARGB layer holds any colour, row by row as runs of pixels, kept for a layer that is
// redrawn a part at a time. A blend of the layer then visits only its covered runs: thin strokes
// leave most of a layer clear. Message thread only.
class CoveredRuns
{
public:
    // A layer of this size, all clear.
    void reset (int width, int height);
    // Reads `area` of the layer again after it was drawn there.
    void update (const juce::Image& layer, juce::Rectangle<int> area);
    // Blends the layer over `area` of `to`, an RGB image on the same pixels, as blendPixels would.
    void blendOver (const juce::Image& layer, juce::Image& to, juce::Rectangle<int> area) const;
    // Blends `area` of the layer over `to`, where the area's top left lands on toTopLeft.
    void blendOver (const juce::Image& layer, juce::Rectangle<int> area, juce::Image& to,
                    juce::Point<int> toTopLeft) const;

private:
    using Run = std::pair<int, int>; // first pixel, one past the last
    std::vector<std::vector<Run>> rows;
    std::vector<Run> scratch;
    int width = 0;
};

} // namespace tulvex
