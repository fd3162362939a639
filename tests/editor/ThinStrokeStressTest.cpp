// Thin strokes of random shape, on random images, in random flagged squares: the thin path must
// give the very pixels its capsules give, with AVX2 and without (which give the same), fresh or
// after other marks.

#include "editor/MarkRaster.h"

#include <gtest/gtest.h>

#include <array>
#include <malloc.h>
#include <cstring>
#include <random>
#include <vector>

namespace tulvex::test
{
namespace
{
using Point = juce::Point<float>;

struct StressCase
{
    int width = 1, height = 1;
    std::vector<uint8_t> flags; // empty: every square
    std::vector<Point> points;
    float strokeWidth = 1.0f;
    juce::PixelARGB colour;
};

// Polylines made of the segments that stress the thin path: long level runs, steep runs, tiny and
// zero-length steps, exact diagonals, and turns on the squares' borders and the image's edges,
// starting anywhere near the image (partly or wholly outside it).
StressCase randomCase (std::mt19937& random)
{
    const auto uniform = [&] (float low, float high) {
        return std::uniform_real_distribution<float> (low, high) (random);
    };
    const auto pick = [&] (int count) { return std::uniform_int_distribution<int> (0, count - 1) (random); };
    StressCase c;
    c.width = pick (4) == 0 ? 1 + pick (9) : 1 + pick (300);
    c.height = pick (4) == 0 ? 1 + pick (9) : 1 + pick (300);
    const auto columns = (c.width + 31) / 32, rows = (c.height + 31) / 32;
    if (pick (4) != 0)
    {
        c.flags.resize ((size_t) (columns * rows));
        for (auto& flag : c.flags)
            flag = (uint8_t) (pick (2));
    }
    const auto w = (float) c.width, h = (float) c.height;
    Point p (uniform (-12.0f, w + 12.0f), uniform (-12.0f, h + 12.0f));
    const auto count = 1 + pick (60);
    for (int i = 0; i < count; ++i)
    {
        c.points.push_back (p);
        const auto sign = [&] { return pick (2) == 0 ? -1.0f : 1.0f; };
        switch (pick (9))
        {
            case 0: p += { sign() * uniform (0.0f, 2.0f * w + 20.0f), sign() * uniform (0.0f, 4.0f) }; break;
            case 1: p += { sign() * uniform (0.0f, 4.0f), sign() * uniform (0.0f, 2.0f * h + 20.0f) }; break;
            case 2: p += { uniform (-2.0f, 2.0f), uniform (-2.0f, 2.0f) }; break;
            case 3: break; // the same point again
            case 4:
            {
                const auto d = uniform (0.0f, 40.0f);
                p += { sign() * d, sign() * d };
                break;
            }
            case 5:
            {
                // Steep, just off the diagonal: a row's pixels span most of the strip.
                const auto d = uniform (0.0f, 40.0f);
                p += { sign() * d, sign() * d * uniform (1.0001f, 1.05f) };
                break;
            }
            case 6: p.x = 32.0f * (float) pick (columns + 1) + uniform (-3.0f, 3.0f); break;
            case 7: p.y = 32.0f * (float) pick (rows + 1) + uniform (-3.0f, 3.0f); break;
            default:
                p = { pick (2) == 0 ? uniform (-1.0f, 1.0f) : w + uniform (-1.0f, 1.0f), uniform (-4.0f, h + 4.0f) };
        }
    }
    c.strokeWidth = uniform (0.1f, 1.41f);
    c.colour =
        juce::PixelARGB ((uint8_t) (1 + pick (255)), (uint8_t) pick (256), (uint8_t) pick (256), (uint8_t) pick (256));
    c.colour.premultiply();
    return c;
}

juce::Image noise (int width, int height, std::mt19937& random)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 3 * width; ++x)
            pixels.getLinePointer (y)[x] = (uint8_t) random();
    return image;
}

enum class Path
{
    thin,
    capsules
};

juce::Image fillCase (MarkRaster& raster, const StressCase& c, const juce::Image& background, Path path, bool avx2)
{
    auto image = background.createCopy();
    raster.clear();
    raster.addRoundStroke (c.points.data(), (int) c.points.size(), c.strokeWidth);
    if (path == Path::capsules)
    {
        // Off the picture: it draws nothing but turns the stroke into capsules.
        const std::array<Point, 3> offPicture { Point (-40.0f, -40.0f), { -34.0f, -34.0f }, { -40.0f, -28.0f } };
        raster.addChevron (offPicture, 1.8f);
    }
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const MarkRaster::Squares squares { c.flags.empty() ? nullptr : c.flags.data(), (c.width + 31) / 32,
                                        (c.height + 31) / 32 };
    if (avx2)
        raster.fill (pixels, c.colour, squares);
    else
        raster.fillWithoutAvx2 (pixels, c.colour, squares);
    return image;
}

// The first pixel where two images differ, or (-1, -1).
juce::Point<int> firstDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (3 * a.getWidth())) != 0)
            for (int x = 0; x < a.getWidth(); ++x)
                if (std::memcmp (pa.getPixelPointer (x, y), pb.getPixelPointer (x, y), 3) != 0)
                    return { x, y };
    return { -1, -1 };
}

// Where the thin path's fill of a case first differs from the expected picture, or (-1, -1).
juce::Point<int> thinDifference (MarkRaster& raster, const StressCase& c, const juce::Image& background, bool avx2,
                                 const juce::Image& expected)
{
    return firstDifference (fillCase (raster, c, background, Path::thin, avx2), expected);
}

const juce::Point<int> noDifference (-1, -1);

// Whether the thin path, with and without AVX2, fills a case exactly as expected.
::testing::AssertionResult thinFillsAs (MarkRaster& raster, const StressCase& c, const juce::Image& background,
                                        const juce::Image& expected)
{
    for (const auto avx2 : { true, false })
        if (const auto at = thinDifference (raster, c, background, avx2, expected); at != noDifference)
            return ::testing::AssertionFailure()
                   << (avx2 ? "thin" : "thin without AVX2") << " differs at " << at.x << " " << at.y;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (MarkRaster, RandomThinStrokesFillExactlyAsTheirCapsulesDo)
{
    std::mt19937 random (20261213u);
    // Reused from case to case, as the frame's raster is: levels left behind would show.
    MarkRaster reusedThin, reusedPlain;
    int drawn = 0;
    for (int i = 0; i < 300; ++i)
    {
        const auto c = randomCase (random);
        SCOPED_TRACE ("case " + juce::String (i) + ": " + juce::String (c.width) + "x" + juce::String (c.height) + ", "
                      + juce::String ((int) c.points.size()) + " points, width " + juce::String (c.strokeWidth)
                      + (c.flags.empty() ? "" : ", in flagged squares"));
        const auto background = noise (c.width, c.height, random);
        MarkRaster fresh;
        const auto expected = fillCase (fresh, c, background, Path::capsules, true);
        const auto expectedPlain = fillCase (fresh, c, background, Path::capsules, false);
        // Outside the flagged squares, nothing changes.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const auto changed = expected.getPixelAt (x, y) != background.getPixelAt (x, y);
                drawn += changed ? 1 : 0;
                if (! c.flags.empty() && c.flags[(size_t) (y / 32 * ((c.width + 31) / 32) + x / 32)] == 0)
                {
                    ASSERT_FALSE (changed) << x << " " << y;
                    ASSERT_EQ (expectedPlain.getPixelAt (x, y), background.getPixelAt (x, y)) << x << " " << y;
                }
            }
        ASSERT_EQ (firstDifference (expectedPlain, expected), noDifference) << "capsules without AVX2";
        MarkRaster freshThin;
        ASSERT_EQ (thinDifference (freshThin, c, background, true, expected), noDifference) << "thin";
        ASSERT_EQ (thinDifference (reusedThin, c, background, true, expected), noDifference) << "thin, reused";
        ASSERT_EQ (thinDifference (reusedPlain, c, background, false, expected), noDifference)
            << "thin without AVX2, reused";
    }
    EXPECT_GT (drawn, 1000);
}

TEST (MarkRaster, ThinStrokesSweptAcrossAPixelFillExactlyAsTheirCapsulesDo)
{
    // A segment moved across a pixel in steps of 1/1024 px, at slants from level to upright: the
    // pixels at the very edge of its reach, whose centres lie a step inside the farthest distance
    // that still takes a level, come and go; the thin path must find each one its capsule does.
    std::mt19937 random (11u);
    const auto background = noise (24, 24, random);
    constexpr auto pi = juce::MathConstants<float>::pi;
    MarkRaster raster;
    for (const auto degrees : { 0.0f, 9.0f, 30.0f, 45.0f, 71.0f, 90.0f })
        for (const auto width : { 0.45f, 1.2f })
        {
            const Point along (std::cos (degrees * pi / 180.0f), std::sin (degrees * pi / 180.0f));
            const Point across (-along.y, along.x);
            for (int step = 0; step < 1024; ++step)
            {
                SCOPED_TRACE (juce::String (degrees) + " degrees, width " + juce::String (width) + ", step "
                              + juce::String (step));
                const auto middle = Point (12.0f, 12.0f) + across * ((float) step / 1024.0f);
                StressCase c;
                c.width = c.height = 24;
                c.points = { middle - along * 5.0f, middle + along * 5.0f };
                c.strokeWidth = width;
                c.colour = juce::PixelARGB (255, 240, 30, 200);
                const auto expected = fillCase (raster, c, background, Path::capsules, true);
                ASSERT_TRUE (thinFillsAs (raster, c, background, expected));
            }
        }
}

TEST (MarkRaster, ThinStrokesOnTheWidestAndTallestImagesFillExactlyAsTheirCapsulesDo)
{
    // Spots hold a column below 32768 and a row below 65536: images reaching those bounds, and
    // ones past them (drawn as capsules), take a stroke along their whole length, one zig-zagging
    // at their far end, and one crossing their last flagged square's border.
    std::mt19937 random (7u);
    struct Size
    {
        int width, height;
    };
    for (const auto size : { Size { 32767, 3 }, Size { 32769, 3 }, Size { 3, 65535 }, Size { 5, 65537 } })
    {
        const auto w = (float) size.width, h = (float) size.height;
        const auto wide = size.width > size.height;
        std::vector<std::vector<Point>> strokes;
        strokes.push_back (wide ? std::vector<Point> { { -3.0f, 1.2f }, { w + 3.0f, 1.7f } }
                                : std::vector<Point> { { 1.3f, -3.0f }, { 1.9f, h + 3.0f } });
        std::vector<Point> zigzag;
        for (int i = 0; i < 40; ++i)
            zigzag.push_back (wide ? Point (w - 60.0f + 1.6f * (float) i, i % 2 == 0 ? 0.2f : 2.9f)
                                   : Point (i % 2 == 0 ? 0.2f : w - 0.1f, h - 60.0f + 1.6f * (float) i));
        strokes.push_back (zigzag);
        const auto columns = (size.width + 31) / 32, rows = (size.height + 31) / 32;
        for (const auto& points : strokes)
            for (const auto flagged : { false, true })
            {
                SCOPED_TRACE (juce::String (size.width) + "x" + juce::String (size.height) + ", "
                              + juce::String ((int) points.size()) + " points" + (flagged ? ", last square" : ""));
                StressCase c;
                c.width = size.width;
                c.height = size.height;
                c.points = points;
                c.strokeWidth = 1.2f;
                c.colour = juce::PixelARGB (200, 150, 40, 90);
                c.colour.premultiply();
                if (flagged)
                {
                    // Only the last square, so the zig-zag's first segments lie partly outside it.
                    c.flags.assign ((size_t) (columns * rows), 0);
                    c.flags.back() = 1;
                }
                const auto background = noise (c.width, c.height, random);
                MarkRaster raster;
                const auto expected = fillCase (raster, c, background, Path::capsules, true);
                EXPECT_NE (firstDifference (expected, background), noDifference);
                ASSERT_EQ (firstDifference (fillCase (raster, c, background, Path::capsules, false), expected),
                           noDifference)
                    << "capsules without AVX2";
                ASSERT_TRUE (thinFillsAs (raster, c, background, expected));
            }
    }
}

TEST (MarkRaster, AThinStrokeOnAnImageOfAGigabyteOrMoreKeepsNoLevelsForIt)
{
    // The thin path keeps a level for every pixel of the image: for an image of a thousand
    // million pixels or more the stroke is drawn as capsules instead, which keep only a square's.
    // The image is a small one whose data claims a huge size, with only its first square flagged
    // (the only pixels either way touches).
    juce::Image background (juce::Image::RGB, 64, 64, false, juce::SoftwareImageType());
    background.clear (background.getBounds(), juce::Colour (0xff305070));
    const std::vector<Point> points { { 2.3f, 3.1f }, { 29.6f, 27.4f }, { 5.2f, 30.8f } };
    const auto colour = juce::PixelARGB (230, 250, 200, 60);
    const auto fillClaiming = [&] (int width, int height, bool asCapsules) {
        auto image = background.createCopy();
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        pixels.width = width;
        pixels.height = height;
        const auto columns = (width + 31) / 32, rows = (height + 31) / 32;
        std::vector<uint8_t> flags ((size_t) columns * (size_t) rows);
        flags[0] = 1;
        MarkRaster raster;
        raster.addRoundStroke (points.data(), (int) points.size(), 1.2f);
        if (asCapsules)
        {
            const std::array<Point, 3> offPicture { Point (-40.0f, -40.0f), { -34.0f, -34.0f }, { -40.0f, -28.0f } };
            raster.addChevron (offPicture, 1.8f);
        }
        const auto mappedBefore = mallinfo2().hblkhd;
        raster.fill (pixels, colour, { flags.data(), columns, rows });
        const auto mapped = mallinfo2().hblkhd - std::min (mallinfo2().hblkhd, mappedBefore);
        return std::make_pair (image, mapped);
    };
    const auto [expected, capsulesMapped] = fillClaiming (32000, 40000, true);
    EXPECT_NE (firstDifference (expected, background), noDifference);
    EXPECT_LT (capsulesMapped, (size_t) 64 << 20);
    for (const auto& size : { std::array<int, 2> { 32000, 40000 }, std::array<int, 2> { 32767, 32768 } })
    {
        SCOPED_TRACE (juce::String (size[0]) + "x" + juce::String (size[1]));
        const auto [thin, mapped] = fillClaiming (size[0], size[1], false);
        EXPECT_EQ (firstDifference (thin, expected), noDifference);
        EXPECT_LT (mapped, (size_t) 64 << 20);
    }
}

} // namespace tulvex::test
