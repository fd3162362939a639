#pragma once

#include "panels/CoveredRuns.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/TintCompose.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tulvex
{

// A widget's drawing kept at the pixel scale of the layer it is drawn into, as a sum of parts:
// one drawn with every tint black and one per tint drawn with that tint white. Blending is linear
// in each colour channel, so the drawing for any set of tints is that sum weighted by the tints'
// channels, and a new set (the Aurora drift) is composed without drawing again. Outside a pixel
// grid the widget is drawn directly. Message thread only.
class TintedPicture
{
public:
    static constexpr int maxTints = 3;
    using Tints = std::array<juce::Colour, maxTints>;
    // Draws the widget in its own coordinates with the given tints (opaque colours). It refers to
    // the caller's function for the length of the call, without copying it.
    class Painter
    {
    public:
        template <typename Function, typename = std::enable_if_t<! std::is_same_v<std::decay_t<Function>, Painter>>>
        Painter (const Function& f) :
            function (&f),
            call ([] (const void* p, juce::Graphics& g, const Tints& t) { (*static_cast<const Function*> (p)) (g, t); })
        {
        }
        void operator() (juce::Graphics& g, const Tints& t) const { call (function, g, t); }

    private:
        const void* function;
        void (*call) (const void*, juce::Graphics&, const Tints&);
    };

    // `shape` stands for everything but the tints that the drawing depends on (size, value,
    // hints): a new shape draws the parts again. The parts are kept only while the tints drift
    // (the Aurora finish), or in the rack's layer for a picture kept in every finish; otherwise
    // drawing once costs less than drawing the parts. A composed
    // drawing may differ from one drawn directly by a few levels where shapes overlap with
    // partial coverage, so while it drifts a widget inside a grid is always composed. Where the
    // grid names the image it draws into, the picture is composed from its parts straight into
    // it, as the renderer would blend the composed picture, skipping what is transparent.
    void draw (juce::Graphics& g, const juce::Component& owner, juce::uint64 shape, const Tints& tints, int numTints,
               const Painter& paint);

    void clear();

    // Kept in the rack's layer in every finish, not only while the tints drift: for what stays
    // as it is while lamps and dots redraw the rack around it every tick (frames, grids, jacks).
    bool keptInEveryFinish = false;

    struct Holder;

    // Whether composing may use AVX2 where the processor has it (off, it takes the path of a
    // processor without: for tests on every machine).
    static bool useAvx2;

    // How often the parts were drawn, how often a set of tints was composed from them, and how
    // often the picture was written straight into the layer's image.
    int partDraws = 0;
    int compositions = 0;
    int directDraws = 0;

private:
    void drawParts (const Painter& paint, int numTints);
    void findSpans (int numTints);
    void compose (const Tints& tints, int numTints);
    // Composes the picture with these tints straight into `area` of the layer's RGB image, the
    // picture's pixel (0, 0) at `at`, blended as the renderer would blend the composed picture.
    void composeInto (juce::Image& target, const juce::Rectangle<int>* areaBegin, const juce::Rectangle<int>* areaEnd,
                      juce::Point<int> at, const Tints& tints, int numTints);
    // Draws what `rest` (layer pixels) holds of the composed picture through the renderer.
    void drawThroughRenderer (juce::Graphics& g, const juce::Component& owner, juce::RectangleList<int> rest,
                              juce::Point<int> at, const Tints& tints, int numTints);

    // A run of pixels in one row of the picture.
    struct Span
    {
        int y, left, right;
    };

    std::array<juce::Image, maxTints + 1> parts;
    juce::Image composed;     // for drawing through the renderer: made when first needed
    CoveredRuns shown;        // where the picture shows
    std::vector<Span> tinted; // pixels whose colour depends on a tint
    // Per row, runs holding every pixel that shows (clear gaps between them left in when short);
    // rowSpans[y] .. rowSpans[y + 1] index the runs of row y.
    std::vector<std::pair<int, int>> written;
    std::vector<int> rowSpans;
    bool writable = false; // composing into the layer gives the renderer's blend of the picture
    Tints composedTints {};
    juce::uint64 partsShape = 0;
    float scale = 0.0f;
    juce::Point<float> offset;
    juce::Point<int> size;
    bool partsValid = false, composedValid = false;
    KeptParts kept;                     // the parts' rows, for composing into the layer
    std::optional<TintWeights> weights; // for weightsTints
    Tints weightsTints {};
};

// A picture kept in a component's properties, for widgets the look-and-feel draws.
struct TintedPicture::Holder : juce::ReferenceCountedObject
{
    static const juce::Identifier propertyName;
    TintedPicture picture;
};

} // namespace tulvex
