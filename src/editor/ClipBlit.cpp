#include "editor/ClipBlit.h"

namespace tulvex
{
namespace
{
using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
using StackContext = juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareState>;
using RectangleClip = juce::RenderingHelpers::ClipRegions<SoftwareState>::RectangleListRegion;

// The software renderer keeps its current state protected; a pointer to the member reaches it.
struct StateOf : StackContext
{
    static SoftwareState& in (StackContext& context) { return *(context.*(&StateOf::stack)); }
};

// The renderer's pixel fillers take any region that hands them whole rectangles.
struct ClipRectangles
{
    const juce::RectangleList<int>& clip;
    juce::Rectangle<int> area;

    template <class Renderer>
    void iterate (Renderer& r) const noexcept
    {
        for (const auto& c : clip)
            if (const auto rect = c.getIntersection (area); ! rect.isEmpty())
                r.handleEdgeTableRectangleFull (rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight());
    }
};
} // namespace

bool blitOntoClip (juce::Graphics& g, const juce::Image& image, float scale, juce::Rectangle<int> part)
{
    auto* context = dynamic_cast<StackContext*> (&g.getInternalContext());
    if (context == nullptr || scale <= 0.0f)
        return false;
    auto& state = StateOf::in (*context);
    if (state.clip == nullptr || state.fillType.colour.isTransparent())
        return true; // the renderer draws nothing either
    // Faded, the renderer blends the inside of its edge table's runs a level apart from their
    // ends; only a full-strength copy is the same whatever the runs are.
    if (! state.fillType.colour.isOpaque())
        return false;
    const auto* rectangles = dynamic_cast<const RectangleClip*> (state.clip.get());
    if (rectangles == nullptr)
        return false;

    // Where the renderer would put the part, worked out as it does.
    const auto t = state.transform.getTransformWith (
        juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / scale));
    if (! SoftwareState::isOnlyTranslationAllowingError (t, 0.002f))
        return false;
    const auto x = ((int) (t.getTranslationX() * 256.0f) + 128) >> 8;
    const auto y = ((int) (t.getTranslationY() * 256.0f) + 128) >> 8;
    const auto area =
        juce::Rectangle<int> (x, y, part.getWidth(), part.getHeight()).getIntersection (state.image.getBounds());
    if (area.isEmpty())
        return true;
    const ClipRectangles runs { rectangles->clip, area };
    state.renderImageUntransformed (runs, image, 255, x - part.getX(), y - part.getY(), false);
    return true;
}

} // namespace tulvex
