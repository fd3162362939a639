#pragma once

#include "panels/AuroraDrift.h"

#include <juce_graphics/juce_graphics.h>
#include <array>
#include <cstdint>
#include <vector>

namespace tulvex
{

// Kept pixels of a DriftLayer side by side in one row and tile, following the same two drifting
// colours (the second weight is 0 where a pixel follows one). Their colours and weights lie at
// `first` onwards.
struct DriftRun
{
    uint32_t offset; // bytes from the image's first pixel
    uint32_t first;
    uint32_t tile;
    uint8_t length;
    std::array<uint8_t, 2> colour;
};

// The pixels of an RGB layer that follow the Aurora drift, kept apart so that a drift step writes
// them without drawing the layer again. Blending is linear in every colour, so such a pixel is
// its colour as measured plus, per drifting colour, a weight times that colour's move since. The
// weights come from drawings of the layer with one drifting colour moved at a time. Tiles where
// a check drawing at other colours strays from that sum (a colour chosen by brightness, three
// drifting colours in one pixel) are not kept: they are drawn anew at every step. Message thread only.
class DriftLayer
{
public:
    static constexpr int tileSize = 16; // image pixels

    // Starts measuring a layer drawn whole at `colours` into `drawn`.
    void begin (const juce::Image& drawn, const AuroraColours& colours);
    // Adds the layer drawn whole with colour `k` moved to `moved`, the others as at begin.
    void addProbe (int k, juce::Colour moved, const juce::Image& probe);
    // Keeps the pixels measured; until then nothing is kept.
    void finish();
    // Compares the layer drawn whole at `colours` with what the kept pixels give for them: tiles
    // off by more than `tolerance` levels anywhere are drawn anew from then on.
    void check (const juce::Image& drawn, const AuroraColours& colours, int tolerance);
    // Lets go of what measuring needed (checks end with it).
    void endMeasuring();
    // Drops everything kept.
    void reset();

    // Whether apply may use AVX2 where the processor has it (off, it takes the path of a
    // processor without: for tests on every machine).
    static bool useAvx2;

    bool isKept() const { return kept; }

    // Writes the kept pixels for `colours` into `image` (the size measured), except in tiles
    // where `skip` is non-zero (one flag per tile, row by row).
    void apply (juce::Image& image, const AuroraColours& colours, const std::vector<uint8_t>& skip) const;

    // Whether the kept pixels of `tile` inside `area` (image pixels) show in `image` what they
    // give for `colours`, within `tolerance` levels: after a repaint that drew no drifting colour.
    bool follows (const juce::Image& image, const AuroraColours& colours, int tile, juce::Rectangle<int> area,
                  int tolerance) const;

    // Takes the kept pixels of `tile` inside `area` as `image` shows them at `colours`, their
    // weights as they were: after something that drifts not, drawn under or over them at a fixed
    // coverage, changed (a knob pointer turned dark or white over its cap's edge).
    void rebase (const juce::Image& image, const AuroraColours& colours, int tile, juce::Rectangle<int> area);

    // Tiles across and down, and per tile whether it holds kept pixels or is drawn anew.
    int tilesAcross() const { return across; }
    int tilesDown() const { return down; }
    bool holdsDrift (int tile) const { return tileRunBegin[(size_t) tile] != tileRunBegin[(size_t) tile + 1]; }
    bool drawnAnew (int tile) const { return anew[(size_t) tile] != 0; }
    int keptPixels() const;

    // The tiles an area of the image touches (image pixels), as ranges of tile columns and rows.
    juce::Rectangle<int> tilesOf (juce::Rectangle<int> area) const;

private:
    static constexpr int maxColours = 2; // drifting colours kept per pixel

    static std::array<int, 3> bytesOf (juce::Colour c);
    std::array<std::array<int, 3>, 5> movesTo (const AuroraColours& colours) const;
    int tileOfPixel (int x, int y) const { return (y / tileSize) * across + x / tileSize; }
    void indexRuns(); // tileRuns from runs, leaving out tiles drawn anew
    // Calls visit (index of the kept pixel, its pixel in `image`, what each byte moved by at
    // `colours`) for the kept pixels of `tile` inside `area` while it returns true; false when
    // a visit did, or the image or tile is not the layer's.
    template <typename Visit>
    bool visitKept (const juce::Image& image, const AuroraColours& colours, int tile, juce::Rectangle<int> area,
                    Visit&& visit) const;

    AuroraColours at {};
    bool kept = false;
    int width = 0, height = 0, lineStride = 0, across = 0, down = 0;
    std::vector<DriftRun> runs; // in the image's order
    // Per kept pixel as measured, one array per byte of a pixel in the image's order, then its two
    // weights side by side; each with room past the end for a whole block of eight.
    std::array<std::vector<uint8_t>, 3> channel;
    std::vector<int16_t> weight;
    std::vector<uint32_t> tileRuns; // runs of tile t: tileRuns[tileRunBegin[t] .. tileRunBegin[t + 1]]
    std::vector<uint32_t> tileRunBegin;
    std::vector<uint8_t> anew;                  // per tile
    juce::Image baseline;                       // while measuring: the layer at `at`
    std::vector<int32_t> measuredIndex;         // while measuring: per image pixel, its entry or -1
    std::vector<std::array<float, 5>> measured; // while measuring: per entry, its weight per colour
};

} // namespace tulvex
