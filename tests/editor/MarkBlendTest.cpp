// Marks blended straight into an RGB image must give exactly what the renderer's solid-colour
// filler gives for the same levels: for clear, partial and full pixels, short and long runs, runs
// that end at the image's right edge, in every colour.

#include "editor/CableDrawing.h"
#include "editor/FlowFrame.h"
#include "editor/MarkBlend.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tulvex::test
{
namespace
{
// `colour` blended over `image` by the renderer's own solid-colour filler, pixel by pixel at the
// levels of `mask` (as it blends the pixels an edge table covers one at a time).
juce::Image filledByRenderer (const juce::Image& image, const juce::Image& mask, juce::Colour colour)
{
    auto result = image.createCopy();
    const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::readWrite);
    juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelRGB, false> filler (pixels, colour.getPixelARGB());
    for (int y = 0; y < image.getHeight(); ++y)
    {
        filler.setEdgeTableYPos (y);
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto level = (int) mask.getPixelAt (x, y).getAlpha(); level >= 255)
                filler.handleEdgeTablePixelFull (x);
            else if (level > 0)
                filler.handleEdgeTablePixel (x, level);
    }
    return result;
}

const juce::Colour colours[] { juce::Colour (0xf2f0a050), juce::Colour (0x4e30c0ff), juce::Colour (0xd9101010),
                               juce::Colours::white,      juce::Colour (0xff000000), juce::Colour (0x03ffffff) };
} // namespace

TEST (MarkBlend, RunsBlendAsTheRenderersSolidColourFiller)
{
    constexpr int width = 70, height = 34;
    // Runs of each length from 1 on at several starts, some ending at the right edge of the
    // image, rows with several runs, and rows of many short runs one after another.
    struct Case
    {
        int y, x, count;
    };
    std::vector<Case> cases;
    for (int n = 1; n <= 20; ++n)
        cases.push_back ({ n - 1, n % 5, n });
    auto y = 20;
    for (const auto n : { 1, 2, 3, 7, 8, 9, 15, 16, 17, 33 })
        cases.push_back ({ y++, width - n, n }); // up against the right edge
    cases.push_back ({ y++, 0, width });
    for (int x = 0; x + 3 <= width; x += 4)
        cases.push_back ({ y, x, 3 });
    for (int x = 1; x + 9 <= width; x += 12)
        cases.push_back ({ y + 1, x, 9 });
    // Runs back to back: each one's blend must leave its neighbours' pixels as they were blended.
    for (int x = 0, n = 1; x + n <= width; x += n, n = n % 6 + 1)
        cases.push_back ({ y + 2, x, n });

    using Blend = void (*) (const RowRun*, int, const ColourBytes&) noexcept;
    const std::pair<const char*, Blend> blenders[] { { "as the processor runs it", blendRuns },
                                                     { "without AVX2", blendRunsWithoutAvx2 } };
    for (const auto& [name, blend] : blenders)
        for (const auto seed : { 1, 2, 3 })
            for (const auto colour : colours)
            {
                SCOPED_TRACE (juce::String (name) + " in " + colour.toDisplayString (true) + " levels "
                              + juce::String (seed));
                juce::Random rng (seed);
                juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
                // Levels as the blend reads them: room for a whole block past each run.
                std::vector<std::vector<uint8_t>> levels;
                for (const auto& c : cases)
                {
                    std::vector<uint8_t> run ((size_t) c.count + ColourBytes::run, 0);
                    for (int i = 0; i < c.count; ++i)
                    {
                        // Many clear and full pixels, as a stroke has, and every level between.
                        const auto pick = rng.nextInt (6);
                        run[(size_t) i] = (uint8_t) (pick == 0   ? 0
                                                     : pick == 1 ? 255
                                                     : pick == 2 ? 1 + rng.nextInt (2) * 253
                                                                 : rng.nextInt (256));
                        mask.setPixelAt (c.x + i, c.y, juce::Colour::fromRGBA (0, 0, 0, run[(size_t) i]));
                    }
                    // Bytes past the run's end must be left out whatever they hold.
                    for (int i = c.count; i < (int) run.size(); ++i)
                        run[(size_t) i] = (uint8_t) rng.nextInt (256);
                    levels.push_back (std::move (run));
                }
                const auto background = randomOpaqueImage (width, height, seed);
                auto blended = background.createCopy();
                {
                    const juce::Image::BitmapData pixels (blended, juce::Image::BitmapData::readWrite);
                    std::vector<RowRun> runs;
                    for (size_t k = 0; k < cases.size(); ++k)
                        runs.push_back ({ pixels.getPixelPointer (cases[k].x, cases[k].y), levels[k].data(),
                                          cases[k].count, width - cases[k].x });
                    blend (runs.data(), (int) runs.size(), ColourBytes (colour.getPixelARGB()));
                }
                juce::String first;
                EXPECT_EQ (differingPixels (blended, filledByRenderer (background, mask, colour), 0, first), 0)
                    << first;
            }
}

TEST (MarkBlend, AKeptStrokeBlendsAsTheRendererFillsItsLevels)
{
    // The kept stroke's levels, read back from it drawn opaque white over black (where the
    // renderer gives level - 1, and levels 0 and 1 leave a pixel alone alike), are filled by the
    // renderer in each colour over a noisy picture: the stroke drawn straight from what was kept
    // must match it pixel for pixel. Curves that run off the right edge of the image, at widths
    // across the range a kept stroke serves.
    constexpr int width = 150, height = 110;
    const std::vector<std::vector<juce::Point<float>>> strokes {
        [] {
            const auto curve = cableCurve ({ 10.0f, 20.0f }, { 190.0f, 40.0f }, 160.0f);
            std::vector<juce::Point<float>> points;
            for (int i = 0; i < 25; ++i)
                points.push_back (curve.at ((float) i / 24.0f));
            return points;
        }(),
        { { 20.3f, 4.0f }, { 26.0f, 100.0f } },
        { { 5.0f, 60.7f }, { 160.0f, 61.2f } },
        { { 30.0f, 30.0f }, { 120.0f, 105.0f } },
    };
    const auto black = [] {
        juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colours::black);
        return image;
    }();
    const auto background = randomOpaqueImage (width, height, 7);
    for (size_t s = 0; s < strokes.size(); ++s)
    {
        MarkRaster::Kept kept;
        const auto draw = [&] (const juce::Image& under, float strokeWidth, juce::Colour colour) {
            FlowFrame frame;
            frame.fit (width, height, 0.9f);
            frame.refresh ({ 0, 0, width, height }, under, [&] (MarkTarget& target) {
                target.strokeRound (strokes[s].data(), (int) strokes[s].size(), strokeWidth, colour, &kept);
            });
            return frame.getImage().createCopy();
        };
        draw (black, 4.5f, juce::Colours::white); // kept here, drawn at other widths below
        for (const auto strokeWidth : { 4.5f, 3.5f, 5.5f, 4.0f, 5.0f })
        {
            const auto white = draw (black, strokeWidth, juce::Colours::white);
            juce::Image mask (juce::Image::SingleChannel, width, height, true, juce::SoftwareImageType());
            auto drawnPixels = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (const auto level = white.getPixelAt (x, y).getRed(); level > 0)
                    {
                        mask.setPixelAt (x, y, juce::Colour::fromRGBA (0, 0, 0, (uint8_t) std::min (level + 1, 255)));
                        ++drawnPixels;
                    }
            EXPECT_GT (drawnPixels, 100);
            for (const auto colour : colours)
            {
                SCOPED_TRACE ("stroke " + juce::String ((int) s) + " width " + juce::String (strokeWidth) + " in "
                              + colour.toDisplayString (true));
                juce::String first;
                EXPECT_EQ (differingPixels (draw (background, strokeWidth, colour),
                                            filledByRenderer (background, mask, colour), 0, first),
                           0)
                    << first;
            }
        }
    }
}

TEST (MarkBlend, KeptMarksBlendAlikeWithAndWithoutAvx2)
{
    // A strength stroke kept as distances (at several widths) and a chevron kept as levels, both
    // running off the right edge of the picture, blended in each colour both ways.
    constexpr int width = 120, height = 90;
    const auto background = randomOpaqueImage (width, height, 11);
    const std::vector<uint8_t> flags ((size_t) (4 * 3), 1);
    const MarkRaster::Squares squares { flags.data(), 4, 3 };
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < 25; ++i)
    {
        const auto t = (float) i / 24.0f;
        points.push_back ({ 4.0f + 140.0f * t, 10.0f + 70.0f * t * t });
    }
    MarkRaster raster;
    MarkRaster::Kept stroke, chevron;
    raster.addRoundStroke (points.data(), (int) points.size(), 4.4f);
    raster.keepRound (stroke, width, height, 1.0f, 2.2f + MarkRaster::Kept::spare);
    raster.clear();
    raster.addChevron ({ juce::Point<float> (108.0f, 30.0f), { 118.6f, 36.2f }, { 108.0f, 42.0f } }, 1.8f);
    raster.keep (chevron, width, height, 1.0f);
    for (const auto colour : colours)
        for (const auto radius : { 0.0f, 1.5f, 2.2f, 2.9f })
        {
            SCOPED_TRACE (colour.toDisplayString (true) + " at half width " + juce::String (radius));
            const auto& kept = radius > 0.0f ? stroke : chevron;
            auto both = background.createCopy(), withoutAvx2 = background.createCopy();
            {
                const juce::Image::BitmapData a (both, juce::Image::BitmapData::readWrite),
                    b (withoutAvx2, juce::Image::BitmapData::readWrite);
                MarkRaster::fill (kept, a, colour.getPixelARGB(), squares, radius);
                MarkRaster::fillWithoutAvx2 (kept, b, colour.getPixelARGB(), squares, radius);
            }
            juce::String first;
            EXPECT_EQ (differingPixels (both, withoutAvx2, 0, first), 0) << first;
            EXPECT_GT (differingPixels (both, background, 0, first), 10); // drawn at all
        }
}

TEST (MarkBlend, AStrokeKeptAgainInTheSameKeepingBlendsAsOneKeptAfresh)
{
    // A kept stroke is filled (so whatever it keeps for the fill is made), then the same keeping
    // takes another stroke elsewhere: it must blend exactly as a fresh keeping of that stroke,
    // with and without AVX2, and leave the first stroke's pixels alone.
    constexpr int width = 160, height = 96;
    const auto background = randomOpaqueImage (width, height, 5);
    const std::vector<uint8_t> flags ((size_t) (5 * 3), 1);
    const MarkRaster::Squares squares { flags.data(), 5, 3 };
    const std::vector<juce::Point<float>> first { { 6.0f, 8.0f }, { 150.0f, 20.0f } },
        second { { 40.0f, 90.0f }, { 158.5f, 50.0f }, { 120.0f, 30.0f } };
    const auto colour = juce::Colour (0x9df0a050);
    MarkRaster raster;
    const auto keepStroke = [&] (MarkRaster::Kept& kept, const std::vector<juce::Point<float>>& points) {
        raster.clear();
        raster.addRoundStroke (points.data(), (int) points.size(), 4.4f);
        raster.keepRound (kept, width, height, 1.0f, 2.2f + MarkRaster::Kept::spare);
    };
    const auto filled = [&] (const MarkRaster::Kept& kept, bool avx2) {
        auto image = background.createCopy();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        if (avx2)
            MarkRaster::fill (kept, pixels, colour.getPixelARGB(), squares, 2.0f);
        else
            MarkRaster::fillWithoutAvx2 (kept, pixels, colour.getPixelARGB(), squares, 2.0f);
        return image;
    };
    MarkRaster::Kept reused, fresh;
    keepStroke (reused, first);
    filled (reused, true);
    keepStroke (reused, second);
    keepStroke (fresh, second);
    for (const auto avx2 : { true, false })
    {
        SCOPED_TRACE (avx2 ? "with AVX2" : "without AVX2");
        juce::String firstDiffering;
        const auto image = filled (reused, avx2);
        EXPECT_EQ (differingPixels (image, filled (fresh, false), 0, firstDiffering), 0) << firstDiffering;
        EXPECT_GT (differingPixels (image, background, 0, firstDiffering), 200); // drawn at all
        // Along the first stroke, away from the second: untouched.
        for (int x = 10; x < 100; x += 7)
            EXPECT_EQ (image.getPixelAt (x, 8 + (x - 6) / 12), background.getPixelAt (x, 8 + (x - 6) / 12)) << x;
    }
}

TEST (MarkBlend, AKeptStrokeBlendsAlikeIntoAWiderImagesRows)
{
    // The same kept stroke filled into a plain image and into the left part of a wider one (its
    // rows further apart in memory), running off the part's right edge: the same pixels, and
    // nothing to the right of the part.
    constexpr int width = 120, height = 90, wider = 203;
    const std::vector<juce::Point<float>> points { { 4.0f, 10.0f }, { 60.0f, 40.0f }, { 140.0f, 70.0f } };
    MarkRaster raster;
    MarkRaster::Kept kept;
    raster.addRoundStroke (points.data(), (int) points.size(), 4.4f);
    raster.keepRound (kept, width, height, 1.0f, 2.2f + MarkRaster::Kept::spare);
    const std::vector<uint8_t> flags ((size_t) (4 * 3), 1);
    const MarkRaster::Squares squares { flags.data(), 4, 3 };
    const auto colour = juce::Colour (0xc0204080);
    const auto plain = randomOpaqueImage (width, height, 3), wide = randomOpaqueImage (wider, height, 4);
    {
        // The wide one's left part the same as the plain one.
        const juce::Image::BitmapData from (plain, juce::Image::BitmapData::readOnly),
            to (wide, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (3 * width));
    }
    auto plainFilled = plain.createCopy(), wideFilled = wide.createCopy();
    for (const auto avx2 : { true, false })
    {
        SCOPED_TRACE (avx2 ? "with AVX2" : "without AVX2");
        plainFilled = plain.createCopy();
        wideFilled = wide.createCopy();
        {
            const juce::Image::BitmapData a (plainFilled, juce::Image::BitmapData::readWrite),
                b (wideFilled, 0, 0, width, height, juce::Image::BitmapData::readWrite);
            ASSERT_NE (a.lineStride, b.lineStride);
            for (const auto* pixels : { &a, &b })
                if (avx2)
                    MarkRaster::fill (kept, *pixels, colour.getPixelARGB(), squares, 2.0f);
                else
                    MarkRaster::fillWithoutAvx2 (kept, *pixels, colour.getPixelARGB(), squares, 2.0f);
        }
        juce::String first;
        EXPECT_EQ (differingPixels (plainFilled, wideFilled.getClippedImage ({ 0, 0, width, height }), 0, first), 0)
            << first;
        EXPECT_GT (differingPixels (plainFilled, plain, 0, first), 200); // drawn at all
        EXPECT_EQ (differingPixels (wideFilled.getClippedImage ({ width, 0, wider - width, height }),
                                    wide.getClippedImage ({ width, 0, wider - width, height }), 0, first),
                   0)
            << first;
    }
}

TEST (MarkBlend, AKeptStrokeAtItsNarrowestAndWidestServedWidthsBlendsAsOneKeptAtThatWidth)
{
    // Strokes kept for a range of widths, filled at either end of it, must give exactly the pixels
    // of the same stroke kept afresh for that width alone: steep, shallow and curved strokes (rows
    // crossed by a few pixels or by many), one running off the right edge, with and without AVX2
    // (the fresh one blended without, row by row from its levels).
    constexpr int width = 150, height = 100;
    const auto background = randomOpaqueImage (width, height, 9);
    const std::vector<uint8_t> flags ((size_t) (5 * 4), 1);
    const MarkRaster::Squares squares { flags.data(), 5, 4 };
    const std::vector<std::vector<juce::Point<float>>> strokes {
        { { 20.3f, 4.0f }, { 26.0f, 96.0f } },
        { { 5.0f, 60.7f }, { 145.0f, 61.2f } },
        { { 3.0f, 8.0f }, { 70.0f, 50.0f }, { 100.0f, 20.0f }, { 160.0f, 90.0f } },
        { { 147.5f, 5.0f }, { 149.2f, 95.0f } },
    };
    constexpr float reachRadius = 2.4f + MarkRaster::Kept::spare;
    const auto colour = juce::Colour (0xb8f0a050);
    MarkRaster raster;
    const auto keep = [&] (MarkRaster::Kept& kept, const std::vector<juce::Point<float>>& points, float reach) {
        raster.clear();
        raster.addRoundStroke (points.data(), (int) points.size(), 2.0f * 2.4f);
        raster.keepRound (kept, width, height, 1.0f, reach);
    };
    const auto filled = [&] (const MarkRaster::Kept& kept, float radius, bool avx2) {
        auto image = background.createCopy();
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        if (avx2)
            MarkRaster::fill (kept, pixels, colour.getPixelARGB(), squares, radius);
        else
            MarkRaster::fillWithoutAvx2 (kept, pixels, colour.getPixelARGB(), squares, radius);
        return image;
    };
    const struct
    {
        const char* name;
        float radius;
    } ends[] { { "narrowest", reachRadius - 2.0f * MarkRaster::Kept::spare }, { "widest", reachRadius } };
    for (size_t s = 0; s < strokes.size(); ++s)
    {
        MarkRaster::Kept kept;
        keep (kept, strokes[s], reachRadius);
        for (const auto& end : ends)
        {
            ASSERT_TRUE (kept.serves (end.radius));
            MarkRaster::Kept fresh;
            keep (fresh, strokes[s], end.radius);
            for (const auto avx2 : { true, false })
            {
                SCOPED_TRACE ("stroke " + juce::String ((int) s) + " at its " + end.name + " width"
                              + (avx2 ? " with AVX2" : " without AVX2"));
                juce::String first;
                const auto image = filled (kept, end.radius, avx2);
                EXPECT_EQ (differingPixels (image, filled (fresh, end.radius, false), 0, first), 0) << first;
                EXPECT_GT (differingPixels (image, background, 0, first), 150); // drawn at all
            }
        }
    }
}

} // namespace tulvex::test
