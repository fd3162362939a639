#pragma once

#include "editor/ChangedSquares.h"
#include "editor/FlowDrawing.h"
#include "editor/MarkRaster.h"

#include <juce_graphics/juce_graphics.h>
#include <cstdint>
#include <functional>
#include <vector>

namespace tulvex
{

// The overlay's finished picture at device pixels: what lies under it, its still cables and the
// flow marks over them, kept up to date square by square. A tick of the flow display makes only
// the squares stale where a mark changed; a repaint brings the stale squares it shows up to date
// and then costs one plain copy to the screen. Marks are rasterised once into the squares being
// brought up to date. The picture under the marks is kept apart only in squares where marks
// move, which the next ticks refresh again: elsewhere it is drawn straight into the frame.
// Message thread only.
class FlowFrame
{
public:
    static constexpr int tile = MarkRaster::square; // device pixels

    // Makes the frame this size in device pixels at this pixel scale, all of it stale, when either
    // changed.
    void fit (int width, int height, float scale);
    float getScale() const { return scale; }
    const juce::Image& getImage() const { return image; }

    // Device pixels whose marks changed; what lies under them did not.
    void invalidate (juce::Rectangle<int> area);
    void invalidateAll();
    // The squares `changed` marks, made on this frame's squares at its scale.
    void invalidate (const ChangedSquares& changed);
    // Device pixels where what lies under the marks changed.
    void invalidateUnder (juce::Rectangle<int> area);
    // The squares that `area` (device pixels) touches, as device pixels inside the frame.
    juce::Rectangle<int> squareBounds (juce::Rectangle<int> area) const;

    // Draws what lies under the marks into an RGB image on the frame's pixels, over the given
    // runs of squares (device pixels) only.
    using DrawUnder = std::function<void (juce::Image& target, const juce::RectangleList<int>& runs)>;
    // Brings the squares of `area` (device pixels) up to date: puts what lies under the marks into
    // the stale ones (from the kept copy where it is up to date, else through one call of
    // `drawUnder` into the frame's image), then `drawOver` fills the marks into them through the
    // target it is given (overlay coordinates) and may blend layers over them (blendOver).
    void refresh (juce::Rectangle<int> area, const DrawUnder& drawUnder,
                  const std::function<void (MarkTarget&)>& drawOver);
    // The same with what lies under the marks copied from `picture`, an RGB image on the same
    // pixels that may differ from call to call: nothing of it is kept.
    void refresh (juce::Rectangle<int> area, const juce::Image& picture,
                  const std::function<void (MarkTarget&)>& drawOver);
    // While drawOver runs: an ARGB image on the same pixels, blended over the squares being
    // brought up to date inside `area` (device pixels).
    void blendOver (const juce::Image& layer, juce::Rectangle<int> area);

    // How many squares were brought up to date so far, and how many of them needed what lies under
    // the marks drawn again.
    int64_t squaresRefreshed = 0, squaresDrawnUnder = 0;

private:
    class Marks;
    bool touchesRefreshing (juce::Rectangle<int> area) const;
    juce::Rectangle<int> tilesOf (juce::Rectangle<int> area) const; // in squares, clipped to the frame

    juce::Image image;
    juce::Image under; // what lies under the marks, where `underKept`
    float scale = 0.0f;
    int columns = 0, rows = 0;
    // One per square, row by row. `marked`: its marks changed since the frame was last made stale
    // whole.
    std::vector<uint8_t> stale, refreshing, marked, underKept;
    MarkRaster raster;
    MarkRaster::Kept fresh; // a wide stroke drawn without a kept one of its own
    std::vector<juce::Point<float>> scaledPoints;
};

} // namespace tulvex
