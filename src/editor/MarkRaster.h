#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace tulvex
{

// Antialiased strokes blended straight into an RGB image, square by square, without building an
// outline path or an edge table. A round stroke's or an arc's coverage of a pixel is worked out
// from the pixel's distance to the stroke (the part of the pixel inside the nearest edge), row by
// row over the stroke's own pixels; a chevron's exactly from its small mitred outline. The pieces
// of one mark overlap at their joints and a pixel takes the largest of their coverages, so a mark
// blends each pixel once. Buffers are kept between marks: a steady stream of marks allocates
// nothing. Message thread only.
class MarkRaster
{
public:
    static constexpr int square = 32; // device pixels
    static constexpr int lanes = 8;   // pixels worked out at once
    static constexpr int stride = square + lanes;
    // Half widths from a pixel's half diagonal up cover all of any pixel on a stroke's far side.
    static constexpr float halfDiagonal = 0.7072f;

    MarkRaster() { nearest.fill (farAway); }

    // Which squares of the image take pixels: one flag per square, row by row.
    struct Squares
    {
        const uint8_t* flags = nullptr;
        int columns = 0, rows = 0;
    };

    // Starts a new mark.
    void clear() noexcept
    {
        pieces.clear();
        areas.clear();
        thin = false;
    }

    // The shapes of the mark, in device pixels. A polyline with round joints and round ends.
    void addRoundStroke (const juce::Point<float>* points, int count, float width);
    // Two segments from points[0] through points[1] to points[2], mitred at the joint (cut flat
    // where the mitre would reach past three widths, as the renderer's stroker does), flat ends.
    void addChevron (const std::array<juce::Point<float>, 3>& points, float width);
    // An arc around `centre`, angles in radians clockwise from 12 o'clock (as juce::Path's
    // addCentredArc), flat ends along the radii.
    void addArc (juce::Point<float> centre, float radius, float from, float to, float width);

    // Blends the mark in `colour` (premultiplied) into the pixels of the flagged squares, each
    // pixel as the renderer's solid-colour filler blends it at that coverage.
    void fill (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares);
    // The same without AVX2, as on processors that lack it.
    void fillWithoutAvx2 (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares);

    // A mark's coverage kept between fills, square by square, for an image of one size at one
    // pixel scale.
    class Kept
    {
    public:
        bool fits (int width, int height, float scale) const
        {
            return made && width == imageWidth && height == imageHeight && scale == pixelScale;
        }
        // Whether a round stroke kept as distances serves this half width (device pixels).
        bool serves (float radius) const
        {
            return reachRadius >= 0.0f && radius <= reachRadius && radius >= reachRadius - 2.0f * spare;
        }

        // How far past its half width a round stroke's distances are kept, in device pixels: its
        // width may move this far either way before it is rasterised again.
        static constexpr float spare = 0.75f;

        // A square it touches: the span of its pixels in each row.
        struct Square
        {
            int index = 0;                         // in the image's squares, row by row
            uint32_t start = 0;                    // of its levels or distances, row after row
            uint8_t firstRow = 0, endRow = square; // the rows it has pixels in
            bool nearEdge = false;                 // a kept block's bytes may reach past the image's rows
            std::array<uint8_t, square> from {}, to {};
        };

    private:
        friend class MarkRaster;
        bool made = false;
        int imageWidth = 0, imageHeight = 0;
        float pixelScale = 0.0f;
        std::vector<Square> squares;
        std::vector<uint8_t> levels;
        // A round stroke is kept as each pixel's distance from it and the slant of the edge
        // nearest it, so it serves a range of widths; `reachRadius` is the widest half width it
        // serves, < 0 when it holds levels.
        float reachRadius = -1.0f;
        // Row after row, each row's run on to a whole number of `lanes`.
        std::vector<uint32_t> distances;
        // Each block of `lanes` distances: its first pixel's row << 16 | column, and its byte in
        // the image filled (worked out on the first fill of an image of this row stride).
        std::vector<uint32_t> blocks;
        mutable std::vector<uint32_t> offsets;
        mutable int offsetsStride = 0;
    };
    // Rasterises the mark into `kept`, in every square of an image of this size it touches.
    void keep (Kept& kept, int width, int height, float scale);
    // Keeps a round stroke (the mark's pieces, all of one half width) as distances, for half
    // widths up to `reachRadius` (device pixels).
    void keepRound (Kept& kept, int width, int height, float scale, float reachRadius);
    // Blends a kept mark as fill would; a round stroke kept as distances at half width `radius`.
    static void fill (const Kept& kept, const juce::Image::BitmapData& pixels, juce::PixelARGB colour,
                      const Squares& squares, float radius = 0.0f);
    // The same without AVX2, as on processors that lack it.
    static void fillWithoutAvx2 (const Kept& kept, const juce::Image::BitmapData& pixels, juce::PixelARGB colour,
                                 const Squares& squares, float radius = 0.0f);

    // The pieces a mark is made of (for the rasteriser's own use).
    struct Edge // a half-plane: inside where dot (normal, p) < offset
    {
        float nx = 0.0f, ny = 0.0f, offset = 0.0f;
        float a = 1.0f, b = 0.001f, half = 0.5f, inv = 500.0f; // the pixel's extent across it
    };
    // A narrow round stroke's coverage of a pixel (0..1) for one half width, by the slant of its
    // segment (a row for each 1/slantStep of the narrower part of the segment's normal) and the
    // pixel's distance from it (`steps` entries a pixel). Both ways of drawing a narrow stroke
    // look it up, so they agree exactly.
    struct NarrowCover
    {
        static constexpr float slantStep = 64.0f;
        static constexpr int slants = 46; // up to a slant of 45 degrees
        static constexpr float steps = 256.0f;
        static constexpr int entries = 368; // out to two pixel reaches, and none past
        float radius = -1.0f;
        std::vector<float> values;
        std::vector<int32_t> levels; // each value as the level a thin stroke's pixel takes
        // For each slant, how far from a segment a pixel's centre may lie and still take a level
        // (a little more), at most the half width and a pixel's half diagonal.
        std::array<float, slants> reaches {};
        const float* rowFor (float narrow) const { return values.data() + (int) (narrow * slantStep + 0.5f) * entries; }
    };
    struct Piece
    {
        enum Kind : uint8_t
        {
            capsule, // segment from (x, y) by (dx, dy) (its length in `radius`), radius r
            area,    // coverage worked out beforehand: rows of areaWidth from areaStart, from (areaX, areaY)
            ring     // annulus around (x, y), radius `radius`, half width r, cut by edges through the centre
        };
        Kind kind = capsule;
        juce::Rectangle<int> box; // the pixels that may be touched
        float x = 0.0f, y = 0.0f, dx = 0.0f, dy = 0.0f, invLength2 = 0.0f, r = 0.0f, radius = 0.0f;
        Edge across; // a capsule's normal, for pixels on its line
        std::array<Edge, 2> cuts;
        int areaStart = 0, areaWidth = 0, areaX = 0, areaY = 0;
        const float* cover = nullptr; // a narrow capsule's row of its NarrowCover
    };

private:
    static void fillKept (const Kept& kept, const juce::Image::BitmapData& pixels, juce::PixelARGB colour,
                          const Squares& squares, float radius, bool avx2);
    void fillMark (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares);
    void addPiece (const Piece& piece);
    void addCapsules (const juce::Point<float>* points, int count, float width);
    // A thin round stroke alone in its mark is walked segment by segment (fillThin); joined by
    // other shapes, or kept, it becomes capsules like any other.
    void thinToPieces();
    void fillThin (const juce::Image::BitmapData& pixels, juce::PixelARGB colour, const Squares& squares);
    void addPolygon (const juce::Point<float>* points, int count);
    // The cover table for narrow strokes of this half width, made on first use.
    const NarrowCover& coverFor (float radius);
    void visitSquares (int width, int height, const Squares& squares);
    // Empties `kept` for a new rasterisation of the pieces and visits their squares; the columns.
    int startKeeping (Kept& kept, int width, int height, float scale, float reachRadius);
    void rasteriseSquare (int column, int row, const uint32_t* visit, const uint32_t* end);
    // Turns the square's coverage into levels (squareLevels) and clears it.
    void takeLevels();

    std::vector<Piece> pieces;
    std::vector<uint32_t> visits;                                     // square index << 12 | piece index, sorted
    std::vector<float> areas;                                         // coverage of the area pieces
    std::array<float, square * stride> coverage {};                   // rows of one square, room for a run past its end
    std::array<int, square> rowFrom {}, rowTo {};                     // touched columns per row of the square
    int firstRow = 0, endRow = 0;                                     // the square's rows the pieces reach
    std::array<uint8_t, square * stride + lanes * 2> squareLevels {}; // the levels of a square's rows
    static constexpr float farAway = 1.0e9f;
    std::array<float, square * stride> nearest {}, slant {}; // a square's distances (farAway
                                                             // where none), and slants
    bool withAvx2 = true;                                    // in this fill or keep
    bool thin = false;                                       // the mark is the thin stroke through thinPoints
    std::vector<juce::Point<float>> thinPoints;
    float thinWidth = 0.0f;
    // The thin stroke's levels over the whole image (all zero outside the mark being filled), and
    // where its segments left them: blocks of pixels, columns of blocks and quads.
    std::vector<uint8_t> thinLevels;
    std::vector<uint32_t> thinSpots, thinQuads, thinColumns;
    // Its segments' lines and boxes, worked out before they are rasterised.
    std::vector<float> thinSegmentFloats;
    std::vector<int32_t> thinSegmentInts;
    std::deque<NarrowCover> covers; // where they stay put as more are made
};

// The box around the band between two radii of a circle around `centre`, from angle `from` to
// `to` (radians clockwise from 12 o'clock, to - from at most half a turn): its ends' corners and
// the outer points at the quarter turns it passes.
juce::Rectangle<float> arcBandBounds (juce::Point<float> centre, float innerRadius, float outerRadius, float from,
                                      float to);

} // namespace tulvex
