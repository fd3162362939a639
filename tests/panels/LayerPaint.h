#pragma once

// Painting a component the way the rack's cached layer paints it, and comparing two paints.

#include "panels/PixelGrid.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace tulvex::test
{
// The layer painted as the rack's cached layer paints it: into an image at `scale`, after a
// translucent colour was last set (as the rack background's rails leave it). On the pixel grid
// kept pictures are copied onto whole pixels; told the image (`intoImage`), they may write into
// it themselves. `area` (image pixels) limits the paint as a redraw of part of the layer does.
inline juce::Image paintLayer (juce::Component& layer, float scale, bool onPixelGrid, bool intoImage = false,
                               const juce::RectangleList<int>* area = nullptr)
{
    juce::Image image (juce::Image::RGB, (int) std::ceil ((float) layer.getWidth() * scale),
                       (int) std::ceil ((float) layer.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const juce::RectangleList<int> whole (image.getBounds());
    const auto& drawn = area != nullptr ? *area : whole;
    g.reduceClipRegion (drawn);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (juce::Colour (0xff2b2018));
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    std::optional<tulvex::ScopedPixelGrid> grid;
    if (onPixelGrid && intoImage)
        grid.emplace (layer, scale, image, drawn, g);
    else if (onPixelGrid)
        grid.emplace (layer, scale);
    layer.paintEntireComponent (g, true);
    return image;
}

// How two paints of the same picture differ: the largest channel difference and the share of
// pixels that differ by more than 2 levels.
struct Difference
{
    int largest = 0;
    double shareAbove2 = 0.0;
};

inline Difference differenceOf (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    int above2 = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto largest = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()) });
            d.largest = std::max (d.largest, largest);
            above2 += largest > 2 ? 1 : 0;
        }
    d.shareAbove2 = (double) above2 / (double) (a.getWidth() * a.getHeight());
    return d;
}

// Alike but for antialiased edges (screws, glyphs), where blending the face into its picture
// first rounds a few levels differently.
inline void expectAlike (const juce::Image& a, const juce::Image& b, const juce::String& what)
{
    const auto d = differenceOf (a, b);
    EXPECT_LE (d.largest, 10) << what;
    EXPECT_LT (d.shareAbove2, 0.002) << what;
}

} // namespace tulvex::test
