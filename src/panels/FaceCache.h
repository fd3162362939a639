#pragma once

#include "panels/PixelGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <utility>
#include <vector>

namespace tulvex
{

// A picture of a panel's face (what lies under its drifting colours and moving parts), kept at
// the pixel scale and sub-pixel offset at which the panel lands in the layer that draws it, so a
// redraw of the panel copies it in one go instead of painting gradients and textures again.
// It is kept in every finish; outside such a layer (a snapshot, a drawer) the face is painted
// directly. Message thread only.
class FaceCache
{
public:
    // Draws what `paintFace` paints in `owner`'s coordinates. `lookChanged` drops the picture.
    void draw (juce::Graphics& g, const juce::Component& owner, bool lookChanged,
               const std::function<void (juce::Graphics&)>& paintFace);

    void clear()
    {
        picture = {};
        baseId = 0;
        opaquePicture = {};
        opaqueRuns.clear();
    }

    // How often the picture was painted afresh, and how often it was written straight into the
    // layer's image.
    int renders = 0;
    int directDraws = 0;

    // While one lives, faces written into `layerImage` note here the pixels they set outright
    // (copies of opaque pixels, whatever lay there before): a layer need not prepare those.
    class SetPixels
    {
    public:
        explicit SetPixels (const juce::Image& layerImage);
        ~SetPixels();

        const juce::Image& image;
        juce::RectangleList<int> area; // image pixels

        // When set, the layer's image was first filled from `base`: what lies under the faces
        // (`under`) with every face as it was last written. A face written there before, at the
        // same place with the same picture over the same pixels, is in place already and is not
        // written again; any other face is written over `under` and into `base` as well. Faces
        // then note every pixel they write, their blended edges too.
        juce::Image* base = nullptr;
        const juce::Image* under = nullptr;
        uint32_t baseId = 0;                // changes whenever `base` may no longer hold a face it held
        bool kept = false;                  // a face was left as the base held it
        juce::RectangleList<int> rewritten; // pixels of faces written anew

    private:
        SetPixels* before;

        JUCE_DECLARE_NON_COPYABLE (SetPixels)
    };

private:
    void findOpaqueRuns();
    // Writes the picture into `area` of the layer's RGB image, its pixel (0, 0) at `at`.
    void writeInto (juce::Image& target, const juce::RectangleList<int>& area, juce::Point<int> at) const;
    // writeInto, or nothing where a layer's base already holds the very pixels (see SetPixels).
    void writeOrKeep (juce::Image& target, const juce::RectangleList<int>& area, juce::Point<int> at);

    juce::Image picture;
    // Where the picture was last written into a layer's base (see SetPixels), while that base
    // still holds it: the base's id, the picture's pixel (0, 0) and the pixels written.
    uint32_t baseId = 0;
    juce::Point<int> baseAt;
    juce::RectangleList<int> baseArea;
    // The picture as RGB: its opaque pixels go to an RGB layer as plain copies. Drawn through
    // the renderer, the part inside the face's rounded edge (interiorArea, opaque) is copied
    // from it and only the rim around that is blended.
    juce::Image opaquePicture;
    juce::Rectangle<int> interiorArea;
    // A rectangle of the picture inside every row's opaque run: what a write sets outright.
    juce::Rectangle<int> opaqueArea;
    // Per row of the picture, the run of opaque pixels written into the layer's image as a plain
    // copy; the pixels beside it are blended.
    std::vector<std::pair<int, int>> opaqueRuns;
    float scale = 0.0f;
    juce::Point<float> offset; // sub-pixel position of the owner's origin in the layer
    juce::Point<int> size;     // the owner's size the picture was painted at
};

} // namespace tulvex
