#pragma once

#include "editor/DriftLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace tulvex
{

// Keeps what a component and its children drew in one image at the device's pixel scale, so the
// rack's panels are not drawn again when only the cables, flow marks or chrome above them change.
// A repaint of the component or of anything inside it marks that area out of date; the next paint
// draws only the out-of-date part that it shows. The image is drawn back at exactly the inverse
// scale, so it lands on the device's pixels as the component itself would. Message thread only.
class RackLayerCache : public juce::CachedComponentImage
{
public:
    explicit RackLayerCache (juce::Component& ownerToCache) : owner (ownerToCache) {}

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;
    // Brings the image up to date over this area (the component's coordinates) in one pass, as
    // paint would, without drawing it anywhere: for a caller about to paint it piece by piece.
    void update (const juce::RectangleList<int>& area);

    // The image, when it is opaque, drawn at this scale and up to date over `area` (image pixels);
    // else an invalid image. For a caller on the same pixels that copies from it.
    juce::Image upToDateImage (juce::Rectangle<int> area, float atScale) const;

    // Marks all of the component out of date but keeps what lies under it: for a change of the
    // component's own drawing only (the Aurora drift). The component is repainted by its parent.
    void invalidateComponent();

    // An Aurora drift step to `colours`: the pixels kept apart for the drift are written for them
    // and the tiles they cannot follow are marked out of date. False when none are kept (the
    // component must then be invalidated as a whole); the component is repainted by its parent.
    bool recolourForDrift (const AuroraColours& colours);
    // Whether a drift step found nothing kept or a measure was abandoned, so the drift's pixels
    // should be measured.
    bool wantsDriftMeasure() const { return driftWanted; }
    // Measures the drift's pixels from the component drawn whole at `drawnAt` (the colours its
    // image shows) and with each drifting colour moved in turn, then checked at colours far along
    // the drift: about nine drawings, one per call, so that no tick pauses for all of them. The
    // live colours are put back after each. A measure under way goes on at the colours it began
    // at (later calls' `drawnAt` is not used); what is repainted meanwhile is drawn anew at every
    // step (a lamp's glow is checked, as after a measure), and a new size, scale or finish
    // abandons it. True once it has ended.
    bool measureDriftPart (const AuroraColours& drawnAt);
    bool measuringDrift() const { return measure != nullptr; }
    // Whether drift steps write kept pixels: measured, with no measure under way.
    bool keepsDrift() const { return drift.isKept() && measure == nullptr; }
    const DriftLayer& driftPixels() const { return drift; }

    // What lies under the component, drawn first into the image in the component's coordinates.
    // When set it must cover the component with opaque colour: the image then keeps no alpha and
    // goes to the screen as a plain copy, and the component can be marked opaque so what lies
    // under it is not drawn to the screen as well.
    std::function<void (juce::Graphics&)> paintUnder;

    // Told which part of the component (its coordinates) may now look different, the whole of it
    // when the image is dropped: for a copy of the picture kept elsewhere.
    std::function<void (juce::Rectangle<int>)> onChange;

    // How often part of the image was drawn again, the last part drawn (image pixels), how many
    // pixels of what lies under the component it copied first, and how many it drew in all.
    int redraws = 0;
    juce::Rectangle<int> lastRedraw;
    int64_t lastUnderCopied = 0;
    int64_t pixelsDrawn = 0; // image pixels of every box drawn again, in all
    int driftMeasures = 0;   // how often a measure of the drift's pixels began
    // Tiles that drift steps draw anew since they no longer follow the drift as measured (what
    // was drawn over them changed).
    int driftTilesStale() const { return driftStaleTiles; }

private:
    void redraw (juce::RectangleList<int> missing); // image pixels
    // The image's pixels that an area of the component touches, with a pixel to spare.
    juce::Rectangle<int> imagePixelsOf (juce::Rectangle<float> area) const;
    juce::Component& owner;
    juce::Image image;
    juce::Image under; // paintUnder's drawing at the image's size, until everything is invalidated
    // Image pixels that no longer show the component as it is: a few changes, where the pixels
    // that do would be a list of thousands of pieces.
    juce::RectangleList<int> stale;
    // `under` with every panel face as last written into the image where boxes big enough were
    // drawn (see FaceCache::SetPixels), remade with `under`; `setByFaces` holds the faces' pixels.
    // Where a face is not written again as it was, the image is drawn again over `under` there.
    juce::Image base;
    juce::RectangleList<int> setByFaces;
    uint32_t baseId = 0;
    uint32_t copiedBaseId = 0;                       // the base's id after the last redraw: else no face is in it yet
    static constexpr int64_t followedArea = 1 << 16; // image pixels
    float scale = 0.0f;

    // The whole component drawn into an image of the layer's size, as a redraw of everything would.
    void drawWhole (juce::Image& into);
    void forgetDrift();
    void markTileStale (int tile);
    // Past a share of stale tiles, drawing them at every step costs more than measuring anew.
    void forgetDriftIfMostlyStale();
    void markDriftStale (juce::Rectangle<int> area); // image pixels
    DriftLayer drift;
    // Per tile of the drift's pixels: drawn again since they were measured for a reason other
    // than the drift, so they may follow it differently now; such tiles are drawn anew at every step.
    std::vector<uint8_t> driftStale;
    // Per tile: drawn again by a repaint that drew no drifting colour (a lamp's glow), and not yet
    // checked to show what its kept pixels give; a tile that does not is drawn anew from then on.
    std::vector<uint8_t> driftUnchecked;
    // Per tile: under a knob drawn again after its pointer turned, so its kept pixels there take
    // what is drawn, until no part of the tile waits to be drawn.
    std::vector<uint8_t> driftRebased;
    // The knobs (image pixels) whose pointer is dark or white by a cap colour that crossed that
    // line (knobCap, gateColour) at `colours`.
    std::vector<juce::Rectangle<int>> knobsTurning (std::array<bool, 2> turned, const AuroraColours& colours) const;
    void checkDriftTiles (juce::Rectangle<int> box); // image pixels just drawn
    void settleDriftChecks();
    int driftStaleTiles = 0;
    bool driftWanted = false;
    // A measure of the drift's pixels under way: the colours it draws at, how far it has come,
    // and what was repainted since it began (image pixels): lamps' glows apart.
    struct DriftMeasure
    {
        AuroraColours at {};
        int probesDrawn = 0, nextEighth = 2, checks = 0;
        int finishRevision = 0;
        int number = 0; // driftMeasureNumber as it began
        float scale = 0.0f;
        juce::Rectangle<int> bounds;
        juce::RectangleList<int> changed, glowed;
    };
    std::unique_ptr<DriftMeasure> measure;
    // The component drawn whole at `colours` for measuring; the live colours are put back.
    juce::Image drawForMeasure (const AuroraColours& colours);
    void endDriftMeasure();
    std::array<bool, 2> driftBright {}; // the caps' side of the knob pointer's choice
    int driftFinishRevision = 0;
};

} // namespace tulvex
