#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tulvex
{

// A lamp's shapes (glow, body, face, highlight, rim) as the renderer's own edge tables in the
// pixels of the image they are drawn into, filled straight into an RGB image by the renderer's
// own solid-colour filler. The tables outlive a change of level (only the glow's is built again),
// and no clip region is cut from them: the pixels are the renderer's, at a fraction of its cost.
// Message thread only.
class LampShapes
{
public:
    enum Shape
    {
        glow,
        body,
        face,
        highlight,
        rim,
        numShapes
    };

    // The lamp in its component's coordinates, with the glow grown by `glowReach` (none when 0),
    // drawn under `transform` (component to image pixels, as the renderer composes it).
    void setShape (juce::Rectangle<float> lamp, float glowReach, const juce::AffineTransform& transform);

    // The shapes' colours, as the renderer would be given them.
    std::array<juce::Colour, numShapes> colours;

    // The pixels the lamp may touch.
    juce::Rectangle<int> reach() const { return bounds; }

    // Fills the shapes in order over `area` (image pixels) of an RGB image whose pixel (0, 0) is
    // the image's pixel `at`, as the renderer would fill each through a clip of that area.
    void drawInto (const juce::Image::BitmapData& target, juce::Rectangle<int> area, juce::Point<int> at = {}) const;

    // How often an edge table was built.
    int tableBuilds = 0;

private:
    // One call the renderer's filler is given while a table is walked. The shapes that a level
    // change leaves as they are (all but the glow) keep their calls: drawing them again makes the
    // same calls without walking the tables' edges.
    struct FillCall
    {
        enum Kind : std::uint8_t
        {
            pixel,
            pixelFull,
            line,
            lineFull
        };
        int y, x, width, alpha;
        Kind kind;
    };
    struct CallRecorder;

    std::array<std::optional<juce::EdgeTable>, numShapes> tables; // all but the glow
    std::array<std::vector<FillCall>, numShapes> keptCalls;       // all but the glow
    // The glows of the last few levels: a gate's lamp going on and off finds its glow kept.
    struct KeptGlow
    {
        juce::Rectangle<float> shape;
        std::optional<juce::EdgeTable> table;
    };
    std::array<KeptGlow, 4> glows;
    int glowShown = -1, nextGlow = 0;
    juce::Rectangle<float> lampShape;
    juce::AffineTransform shapeTransform;
    juce::Rectangle<int> bounds;
};

} // namespace tulvex
