// Flow marks rasterised into the frame look like the renderer's own strokes of the same marks:
// same place, same width, same colour, pixel by pixel within a few levels.

#include "editor/CableDrawing.h"
#include "editor/FlowFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

namespace tulvex::test
{
namespace
{
using Point = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

struct Mark
{
    const char* name;
    std::function<void (MarkTarget&, juce::Colour, MarkRaster::Kept*)> draw; // keeps strokes, chevrons and arcs
};

std::vector<Point> curvePoints (const CableCurve& curve, int count, float from = 0.0f, float to = 1.0f)
{
    std::vector<Point> points;
    for (int i = 0; i < count; ++i)
        points.push_back (curve.at (from + (to - from) * (float) i / (float) (count - 1)));
    return points;
}

Mark roundMark (const char* name, std::vector<Point> points, float width)
{
    return { name, [points, width] (MarkTarget& t, juce::Colour c, MarkRaster::Kept* keep) {
                t.strokeRound (points.data(), (int) points.size(), width, c, keep);
            } };
}

// A chevron 6 px long and 6 px across pointing along `degrees` (clockwise from 3 o'clock).
Mark chevronMark (const char* name, Point p, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    const Point u (std::cos (a), std::sin (a)), n (-u.y, u.x);
    const std::array<Point, 3> points { p - u * 4.0f + n * 3.0f, p + u * 2.0f, p - u * 4.0f - n * 3.0f };
    return { name, [points] (MarkTarget& t, juce::Colour c, MarkRaster::Kept* keep) {
                t.strokeChevron (points, 1.8f, c, keep);
            } };
}

Mark arcMark (const char* name, float from, float to, float width)
{
    return { name, [=] (MarkTarget& t, juce::Colour c, MarkRaster::Kept* keep) {
                t.strokeArc ({ 100.3f, 80.6f }, 12.5f, from, to, width, c, keep);
            } };
}

std::vector<Mark> marks()
{
    std::vector<Mark> table;
    const auto sagging = cableCurve ({ 14.0f, 30.0f }, { 186.0f, 46.0f }, 160.0f);
    const auto steep = cableCurve ({ 60.0f, 6.0f }, { 80.0f, 150.0f }, 160.0f);
    table.push_back (roundMark ("strength stroke, sagging cable", curvePoints (sagging, 25), 5.5f));
    table.push_back (roundMark ("strength stroke, steep cable", curvePoints (steep, 25), 3.5f));
    table.push_back (roundMark ("level stroke", { { 10.0f, 40.3f }, { 190.0f, 40.3f } }, 4.5f));
    table.push_back (roundMark ("steep stroke", { { 100.2f, 5.0f }, { 103.9f, 150.0f } }, 3.5f));
    table.push_back (roundMark ("diagonal stroke", { { 20.0f, 20.0f }, { 140.0f, 131.0f } }, 3.75f));
    table.push_back (roundMark ("short stroke", { { 50.0f, 50.0f }, { 53.0f, 52.0f } }, 4.25f));
    std::vector<Point> tight;
    for (int i = 0; i < 25; ++i)
    {
        const auto a = (float) i / 24.0f * 1.7f * pi;
        tight.push_back ({ 100.0f + 7.0f * std::cos (a), 80.0f + 7.0f * std::sin (a) });
    }
    table.push_back (roundMark ("tight curve", tight, 4.0f));
    // Pulses near the ends of a cable: their first or last points coincide.
    table.push_back (roundMark (
        "pulse at the start",
        { { 14.0f, 30.0f }, { 14.0f, 30.0f }, { 14.0f, 30.0f }, sagging.at (0.0125f), sagging.at (0.025f) }, 5.5f));
    table.push_back (roundMark ("pulse at the end, detailed",
                                { sagging.at (0.975f), sagging.at (0.9875f), sagging.at (1.0f), sagging.at (1.0f) },
                                7.0f));
    // A trace with sharp offsets: every other point 8 px off the line.
    std::vector<Point> trace;
    for (int i = 0; i < 64; ++i)
        trace.push_back ({ 12.0f + 2.75f * (float) i, 80.0f + ((i / 2) % 2 == 0 ? 8.0f : -8.0f) + 0.3f * (float) i });
    table.push_back (roundMark ("trace with sharp offsets", trace, 1.35f));
    table.push_back (roundMark ("trace along a cable", curvePoints (sagging, 64, 0.06f, 0.94f), 1.35f));
    for (const auto degrees : { 0.0f, 27.0f, 90.0f, 135.0f, 200.0f, 301.0f })
        table.push_back (chevronMark ("chevron", { 70.4f + degrees / 5.0f, 60.7f }, degrees));
    table.push_back (arcMark ("ring arc, a third", -0.5f * pi, -0.5f * pi + 0.33f * pi, 2.6f));
    table.push_back (arcMark ("ring arc, half", 0.5f * pi, 1.5f * pi, 2.6f));
    table.push_back (arcMark ("ring arc, thin and short", -0.5f * pi, -0.5f * pi + 0.05f * pi, 1.4f));
    return table;
}

struct Comparison
{
    double sum = 0.0, reference = 0.0; // summed levels of all channels over the background
    int maxDifference = 0;
    int differing = 0, touched = 0;    // pixels more than 16 levels off; pixels either one drew
    double shiftX = 0.0, shiftY = 0.0; // between the centres of the drawn levels, in pixels
    std::array<double, 3> channelSums {}, channelReference {};
};

Comparison compare (const juce::Image& drawn, const juce::Image& reference, const juce::Image& background)
{
    Comparison c;
    double mx = 0.0, my = 0.0, rx = 0.0, ry = 0.0;
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x)
        {
            const auto a = drawn.getPixelAt (x, y), b = reference.getPixelAt (x, y),
                       under = background.getPixelAt (x, y);
            const int da[3] = { a.getRed() - under.getRed(), a.getGreen() - under.getGreen(),
                                a.getBlue() - under.getBlue() };
            const int db[3] = { b.getRed() - under.getRed(), b.getGreen() - under.getGreen(),
                                b.getBlue() - under.getBlue() };
            auto worst = 0;
            for (int k = 0; k < 3; ++k)
            {
                c.channelSums[(size_t) k] += std::abs (da[k]);
                c.channelReference[(size_t) k] += std::abs (db[k]);
                worst = std::max (worst, std::abs (da[k] - db[k]));
            }
            const auto wa = std::abs (da[0]) + std::abs (da[1]) + std::abs (da[2]);
            const auto wb = std::abs (db[0]) + std::abs (db[1]) + std::abs (db[2]);
            c.sum += wa;
            c.reference += wb;
            mx += wa * (x + 0.5);
            my += wa * (y + 0.5);
            rx += wb * (x + 0.5);
            ry += wb * (y + 0.5);
            c.maxDifference = std::max (c.maxDifference, worst);
            c.differing += worst > 16 ? 1 : 0;
            c.touched += wa + wb > 0 ? 1 : 0;
        }
    if (c.sum > 0.0 && c.reference > 0.0)
    {
        c.shiftX = mx / c.sum - rx / c.reference;
        c.shiftY = my / c.sum - ry / c.reference;
    }
    return c;
}
} // namespace

TEST (MarkRaster, MarksMatchTheRenderersOwnStrokes)
{
    // Over a mid-grey picture with some texture, so both lighter and darker colours show.
    for (const auto scale : { 1.0f, 0.9f, 1.5f })
    {
        const int width = (int) std::ceil (200.0f * scale), height = (int) std::ceil (160.0f * scale);
        juce::Image background (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                background.setPixelAt (x, y, juce::Colour ((uint8_t) (60 + x % 7), (uint8_t) (70 + y % 5), 80));
        for (const auto colour : { juce::Colour (0xf2f0a050), juce::Colour (0x4e30c0ff), juce::Colour (0xd9101010) })
            for (const auto& mark : marks())
            {
                SCOPED_TRACE (juce::String (mark.name) + " at scale " + juce::String (scale) + " in "
                              + colour.toDisplayString (true));
                auto reference = background.createCopy();
                {
                    juce::Graphics g (reference);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    GraphicsMarks target (g);
                    mark.draw (target, colour, nullptr);
                }
                // Drawn afresh, and again from what the first fill kept, after a change of colour.
                FlowFrame frame;
                frame.fit (width, height, scale);
                MarkRaster::Kept kept;
                frame.refresh ({ 0, 0, width, height }, background,
                               [&] (MarkTarget& target) { mark.draw (target, juce::Colours::white, &kept); });
                frame.invalidateAll();
                frame.refresh ({ 0, 0, width, height }, background,
                               [&] (MarkTarget& target) { mark.draw (target, colour, &kept); });
                FlowFrame fresh;
                fresh.fit (width, height, scale);
                fresh.refresh ({ 0, 0, width, height }, background,
                               [&] (MarkTarget& target) { mark.draw (target, colour, nullptr); });
                EXPECT_EQ (compare (fresh.getImage(), frame.getImage(), background).maxDifference, 0);

                const auto c = compare (frame.getImage(), reference, background);
                std::printf ("%-34s %.1f %08x  sum %+.2f%%  max %3d  differing %5.2f%%  shift %+.3f %+.3f\n", mark.name,
                             scale, colour.getARGB(), 100.0 * (c.sum / c.reference - 1.0), c.maxDifference,
                             100.0 * c.differing / std::max (c.touched, 1), c.shiftX, c.shiftY);
                ASSERT_GT (c.reference, 0.0);
                // Not missing, not fattened: the levels drawn add up to the renderer's within 3 %.
                EXPECT_NEAR (c.sum / c.reference, 1.0, 0.03);
                // Not shifted: the drawn levels centre where the renderer's do, within 1/10 px (a
                // mark moved by 1/4 px moves this by 1/4 px).
                EXPECT_NEAR (c.shiftX, 0.0, 0.1);
                EXPECT_NEAR (c.shiftY, 0.0, 0.1);
                // In its colour: each channel's share of the levels as the renderer's.
                for (size_t k = 0; k < 3; ++k)
                    EXPECT_NEAR (c.channelSums[k] / c.sum, c.channelReference[k] / c.reference, 0.01)
                        << "channel " << k;
                // Pixel by pixel within a fifth of a pixel's coverage, and within 1/16 of it but
                // for a few edge pixels at joints and ends.
                EXPECT_LE (c.maxDifference, 48);
                EXPECT_LE (c.differing, std::max (4, c.touched / 20));
            }
    }
}

TEST (MarkRaster, AKeptStrokeDrawnAtAnotherWidthLooksAsDrawnAfresh)
{
    // A strength stroke wavers between widths from tick to tick while its cable stays put: what
    // its first fill kept must not leave it at the first width.
    const auto curve = cableCurve ({ 14.0f, 30.0f }, { 186.0f, 46.0f }, 160.0f);
    const auto points = curvePoints (curve, 25);
    const juce::Image background = [] {
        juce::Image image (juce::Image::RGB, 180, 144, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colour (0xff303840));
        return image;
    }();
    const auto colour = juce::Colour (0xb0f0a050);
    const auto draw = [&] (FlowFrame& frame, float width, MarkRaster::Kept* kept) {
        frame.invalidateAll();
        frame.refresh ({ 0, 0, 180, 144 }, background, [&] (MarkTarget& target) {
            target.strokeRound (points.data(), (int) points.size(), width, colour, kept);
        });
    };
    FlowFrame frame;
    frame.fit (180, 144, 0.9f);
    MarkRaster::Kept kept;
    // Small steps up and down, then jumps far in both directions.
    for (const auto width : { 4.0f, 4.125f, 4.75f, 3.875f, 3.5f, 5.5f, 4.5f, 7.0f, 3.5f })
    {
        SCOPED_TRACE (width);
        draw (frame, width, &kept);
        FlowFrame fresh;
        fresh.fit (180, 144, 0.9f);
        draw (fresh, width, nullptr);
        const auto c = compare (frame.getImage(), fresh.getImage(), background);
        EXPECT_GT (c.reference, 0.0);
        EXPECT_EQ (c.maxDifference, 0);
    }
}

namespace
{
// Thin polylines with what makes joints hard: sharp zig-zags, segments shorter than a pixel,
// repeated points, a stroke crossing itself, and ends and turns on the squares' borders.
std::vector<std::vector<Point>> thinStrokes()
{
    std::vector<std::vector<Point>> strokes;
    std::vector<Point> zigzag, fine, loop;
    for (int i = 0; i < 64; ++i)
    {
        zigzag.push_back ({ 6.0f + 2.9f * (float) i, 60.0f + (i % 2 == 0 ? 11.0f : -11.0f) });
        fine.push_back ({ 40.0f + 0.37f * (float) i, 20.0f + 0.21f * (float) (i % 5) });
        const auto a = (float) i / 63.0f * 3.3f * pi;
        loop.push_back ({ 96.0f + 20.0f * std::sin (a), 100.0f + 12.0f * std::sin (2.0f * a) });
    }
    strokes.push_back (zigzag);
    strokes.push_back (fine);
    strokes.push_back (loop);
    strokes.push_back ({ { 31.5f, 31.5f }, { 31.5f, 31.5f }, { 64.0f, 32.0f }, { 64.0f, 32.0f }, { 64.2f, 70.0f } });
    strokes.push_back ({ { 150.3f, 40.7f } }); // a dot
    // Steep down the image's right edge into its last row and out past the corner; and down
    // its right edge, across and up its left edge, partly outside: rows whose last pixels are the
    // image's, next to a row's first pixels the same stroke covers.
    strokes.push_back ({ { 199.3f, 70.0f }, { 198.6f, 110.0f }, { 199.8f, 139.6f }, { 201.5f, 146.0f } });
    strokes.push_back ({ { 199.8f, 4.0f }, { 199.8f, 40.0f }, { -0.3f, 41.0f }, { -0.3f, 4.0f } });
    return strokes;
}

juce::Image filled (const juce::Image& background, const std::function<void (MarkRaster&)>& add, juce::Colour colour,
                    const std::vector<uint8_t>* flags = nullptr)
{
    auto image = background.createCopy();
    MarkRaster raster;
    raster.clear();
    add (raster);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto columns = (image.getWidth() + 31) / 32, rows = (image.getHeight() + 31) / 32;
    raster.fill (pixels, colour.getPixelARGB(), { flags != nullptr ? flags->data() : nullptr, columns, rows });
    return image;
}

// A background whose neighbouring pixels differ, so a pixel blended in the wrong place shows.
juce::Image patterned (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((uint8_t) (30 + x % 13), (uint8_t) (60 + y % 7), 90));
    return image;
}

// A chevron off the picture: added beside a thin stroke, it turns the stroke into capsules, which
// must give the very same pixels.
const std::array<Point, 3> offPicture { Point (-40.0f, -40.0f), { -34.0f, -34.0f }, { -40.0f, -28.0f } };

std::function<void (MarkRaster&)> asCapsulesOf (const std::function<void (MarkRaster&)>& thin)
{
    return [thin] (MarkRaster& r) {
        thin (r);
        r.addChevron (offPicture, 1.8f);
    };
}

// A thin stroke filled alone and as its capsules: the pixels it changed, and the first pixel where
// the two differ ((-1, -1) where none does).
struct CapsuleComparison
{
    int drawn = 0;
    juce::Point<int> firstUnlike { -1, -1 };
};

CapsuleComparison comparedWithCapsules (const juce::Image& background, const std::function<void (MarkRaster&)>& thin,
                                        juce::Colour colour)
{
    const auto alone = filled (background, thin, colour);
    const auto asCapsules = filled (background, asCapsulesOf (thin), colour);
    CapsuleComparison result;
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
        {
            result.drawn += alone.getPixelAt (x, y) != background.getPixelAt (x, y) ? 1 : 0;
            if (result.firstUnlike.x < 0 && alone.getPixelAt (x, y) != asCapsules.getPixelAt (x, y))
                result.firstUnlike = { x, y };
        }
    return result;
}

// A round stroke filled into a copy of the background by a fresh raster, thin or as capsules.
juce::Image filledStroke (const juce::Image& background, const std::vector<Point>& points, float width,
                          juce::Colour colour, const MarkRaster::Squares& squares, bool asCapsules, bool avx2)
{
    auto image = background.createCopy();
    MarkRaster raster;
    raster.addRoundStroke (points.data(), (int) points.size(), width);
    if (asCapsules)
        raster.addChevron (offPicture, 1.8f);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    if (avx2)
        raster.fill (pixels, colour.getPixelARGB(), squares);
    else
        raster.fillWithoutAvx2 (pixels, colour.getPixelARGB(), squares);
    return image;
}

juce::Image blackImage()
{
    juce::Image image (juce::Image::RGB, 200, 140, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colours::black);
    return image;
}
} // namespace

TEST (MarkRaster, AThinStrokeBlendsEachPixelOnce)
{
    // White over black: a pixel blended once at level l takes (v * m) >> 8 in each channel, v the
    // premultiplied colour's value and m = l (256 for 255), so what it shows in opaque white tells
    // m and so what it shows in a fainter white. A pixel blended twice where two segments meet
    // (or once too few) shows otherwise.
    const auto black = blackImage();
    const auto faintWhite = juce::Colours::white.withAlpha ((uint8_t) 150);
    const int value = faintWhite.getPixelARGB().getRed();
    for (const auto width : { 1.2f, 1.35f, 0.6f })
        for (const auto& stroke : thinStrokes())
        {
            SCOPED_TRACE (juce::String (width) + " " + juce::String ((int) stroke.size()) + " points");
            const auto add = [&] (MarkRaster& r) { r.addRoundStroke (stroke.data(), (int) stroke.size(), width); };
            const auto opaque = filled (black, add, juce::Colours::white);
            const auto faint = filled (black, add, faintWhite);
            int covered = 0, wrong = 0;
            for (int y = 0; y < black.getHeight(); ++y)
                for (int x = 0; x < black.getWidth(); ++x)
                {
                    const auto shown = opaque.getPixelAt (x, y).getRed();
                    covered += shown > 0 ? 1 : 0;
                    // The levels that show this much in opaque white, and what they show in the fainter.
                    auto lowest = 255, highest = 0;
                    for (int level = 0; level < 256; ++level)
                        if (const auto m = level + (level == 255 ? 1 : 0); (255 * m) >> 8 == shown)
                        {
                            lowest = std::min (lowest, (value * m) >> 8);
                            highest = std::max (highest, (value * m) >> 8);
                        }
                    const auto got = faint.getPixelAt (x, y).getRed();
                    wrong += got < lowest || got > highest ? 1 : 0;
                }
            EXPECT_GT (covered, 0);
            EXPECT_EQ (wrong, 0);
        }
}

TEST (MarkRaster, AThinStrokeFillsTheFlaggedSquaresWhateverJoinsIt)
{
    juce::Image background (juce::Image::RGB, 200, 140, false, juce::SoftwareImageType());
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
            background.setPixelAt (x, y, juce::Colour ((uint8_t) (50 + x % 9), (uint8_t) (90 + y % 4), 70));
    const auto colour = juce::Colour (0xd8f0c040);
    const std::array<Point, 3> chevron { Point (170.0f, 120.0f), { 176.0f, 126.0f }, { 170.0f, 132.0f } };
    // Every other square of a checkerboard.
    const auto columns = 7, rows = 5;
    std::vector<uint8_t> flags ((size_t) (columns * rows));
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = (uint8_t) ((i / columns + i % columns) % 2);
    const auto flagged = [&] (int x, int y) { return flags[(size_t) (y / 32 * columns + x / 32)] != 0; };
    for (const auto& stroke : thinStrokes())
    {
        SCOPED_TRACE (juce::String ((int) stroke.size()) + " points");
        const auto thin = [&] (MarkRaster& r) { r.addRoundStroke (stroke.data(), (int) stroke.size(), 1.35f); };
        const auto whole = filled (background, thin, colour);
        // In the flagged squares as drawn whole; elsewhere the picture as it was.
        const auto part = filled (background, thin, colour, &flags);
        // Joined in one mark by a chevron (apart from it) or a wider stroke: both show, as each
        // filled on its own.
        const auto joined = filled (
            background,
            [&] (MarkRaster& r) {
                thin (r);
                r.addChevron (chevron, 1.8f);
            },
            colour);
        auto bothAlone = filled (
            whole, [&] (MarkRaster& r) { r.addChevron (chevron, 1.8f); }, colour);
        const std::array<Point, 2> bar { Point (20.0f, 128.0f), { 60.0f, 128.0f } };
        const auto wideFirst = filled (
            background,
            [&] (MarkRaster& r) {
                r.addRoundStroke (bar.data(), 2, 4.0f);
                thin (r);
            },
            colour);
        const auto wideAlone = filled (
            whole, [&] (MarkRaster& r) { r.addRoundStroke (bar.data(), 2, 4.0f); }, colour);
        // Kept, it fills as drawn afresh.
        MarkRaster raster;
        thin (raster);
        MarkRaster::Kept kept;
        raster.keep (kept, 200, 140, 1.0f);
        auto fromKept = background.createCopy();
        {
            const juce::Image::BitmapData pixels (fromKept, juce::Image::BitmapData::readWrite);
            MarkRaster::fill (kept, pixels, colour.getPixelARGB(), { flags.data(), columns, rows });
        }
        int drawn = 0;
        for (int y = 0; y < background.getHeight(); ++y)
            for (int x = 0; x < background.getWidth(); ++x)
            {
                drawn += whole.getPixelAt (x, y) != background.getPixelAt (x, y) ? 1 : 0;
                const auto expected = flagged (x, y) ? whole.getPixelAt (x, y) : background.getPixelAt (x, y);
                ASSERT_EQ (part.getPixelAt (x, y), expected) << x << " " << y;
                ASSERT_EQ (fromKept.getPixelAt (x, y), expected) << x << " " << y;
                ASSERT_EQ (joined.getPixelAt (x, y), bothAlone.getPixelAt (x, y)) << x << " " << y;
                if (y < 120) // away from the bar
                {
                    ASSERT_EQ (wideFirst.getPixelAt (x, y), wideAlone.getPixelAt (x, y)) << x << " " << y;
                }
            }
        EXPECT_GT (drawn, 0);
    }
}

TEST (MarkRaster, AThinStrokeLeavesTheSquaresBesideItsSteepRowsAsTheyWere)
{
    // A steep stretch just inside a flagged square's right edge, and another just across it into
    // the square beside it, which is not flagged: the first one's few pixels a row lie next to
    // the second one's pixels over the border. Only the flagged square's pixels change, as the
    // stroke's capsules draw them (a chevron off the picture turns it into capsules).
    const auto background = patterned (96, 40);
    const auto colour = juce::Colour (0xd9f0a050);
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        float width;
    };
    const Case cases[] = {
        { "down inside, up across", { { 30.5f, 4.0f }, { 30.5f, 28.0f }, { 32.6f, 28.0f }, { 32.6f, 4.0f } }, 1.2f },
        { "slanting inside, down across",
          { { 29.8f, 2.0f }, { 30.9f, 30.0f }, { 33.2f, 3.0f }, { 32.4f, 30.0f } },
          0.9f },
        { "up across, down inside", { { 32.6f, 4.0f }, { 32.6f, 28.0f }, { 30.5f, 28.0f }, { 30.5f, 4.0f } }, 1.2f },
    };
    const std::vector<uint8_t> flags { 1, 0, 1 }; // the middle square of three is not flagged
    for (const auto& c : cases)
        for (const auto avx2 : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (avx2 ? "" : " without AVX2"));
            const MarkRaster::Squares squares { flags.data(), 3, 2 };
            const auto thin = filledStroke (background, c.points, c.width, colour, squares, false, avx2);
            const auto capsules = filledStroke (background, c.points, c.width, colour, squares, true, avx2);
            int drawn = 0, changedBeside = 0, unlikeCapsules = 0;
            for (int y = 0; y < background.getHeight(); ++y)
                for (int x = 0; x < background.getWidth(); ++x)
                {
                    const auto changed = thin.getPixelAt (x, y) != background.getPixelAt (x, y);
                    drawn += changed ? 1 : 0;
                    changedBeside += changed && x / 32 == 1 ? 1 : 0;
                    unlikeCapsules += thin.getPixelAt (x, y) != capsules.getPixelAt (x, y) ? 1 : 0;
                }
            EXPECT_GT (drawn, 0);
            EXPECT_EQ (changedBeside, 0);
            EXPECT_EQ (unlikeCapsules, 0);
        }
}

TEST (MarkRaster, AThinStrokeFromFarOffThePictureFillsExactlyAsItsCapsulesDo)
{
    // Segments coming in from millions of pixels away, level, nearly level and steep, and ones
    // whose ends lie so far apart that their length is past what a float holds: each gives the
    // very pixels its capsules give (a chevron off the picture turns the stroke into capsules),
    // with AVX2 and without.
    const auto background = patterned (200, 64);
    const auto colour = juce::Colour (0xd9f0a050);
    struct Case
    {
        const char* name;
        std::vector<Point> points;
        bool draws;
    };
    const Case cases[] = {
        { "level from far left", { { -2.0e6f, 10.3f }, { 150.7f, 10.3f } }, true },
        { "level from far right", { { 3.0e7f, 20.6f }, { 40.2f, 20.6f } }, true },
        { "nearly level from far left", { { -2.0e6f, 30.0f }, { 120.4f, 30.0005f } }, true },
        { "steep from far above", { { 60.3f, -2.0e6f }, { 60.3f, 50.2f } }, true },
        { "across the whole float range", { { -3.0e38f, 5.0f }, { 3.0e38f, 45.0f } }, false },
        { "across it both ways", { { -3.0e38f, -3.0e38f }, { 3.0e38f, 3.0e38f } }, false },
    };
    for (const auto& c : cases)
        for (const auto avx2 : { true, false })
        {
            SCOPED_TRACE (juce::String (c.name) + (avx2 ? "" : " without AVX2"));
            const MarkRaster::Squares squares { nullptr, 7, 2 };
            const auto thin = filledStroke (background, c.points, 1.2f, colour, squares, false, avx2);
            const auto capsules = filledStroke (background, c.points, 1.2f, colour, squares, true, avx2);
            int drawn = 0, unlikeCapsules = 0;
            for (int y = 0; y < background.getHeight(); ++y)
                for (int x = 0; x < background.getWidth(); ++x)
                {
                    drawn += capsules.getPixelAt (x, y) != background.getPixelAt (x, y) ? 1 : 0;
                    unlikeCapsules += thin.getPixelAt (x, y) != capsules.getPixelAt (x, y) ? 1 : 0;
                }
            EXPECT_EQ (drawn > 0, c.draws) << drawn;
            EXPECT_EQ (unlikeCapsules, 0);
        }
}

TEST (MarkRaster, AThinTraceFillsExactlyAsItsCapsulesDo)
{
    // Detailed traces as the frame draws them: 64 points wavering fast across a picture wider than
    // one word of blocks, level and steep stretches, partly off the picture, at the widths the
    // trace takes. A chevron off the picture turns the same stroke into capsules, which must give
    // the very same pixels.
    const auto background = patterned (700, 260);
    const auto colour = juce::Colour (0xd9f0a050);
    struct Trace
    {
        Point from, to;
        float amplitude, wave;
    };
    const Trace traces[] = {
        { { 20.3f, 60.2f }, { 680.7f, 140.9f }, 14.0f, 0.7f },   // along, wavering across a few rows
        { { 505.1f, 10.4f }, { 520.6f, 250.3f }, 9.0f, 1.3f },   // down across the words' border
        { { -30.0f, 200.0f }, { 300.0f, 275.0f }, 30.0f, 2.9f }, // off the left and bottom edges
        { { 650.2f, 20.7f }, { 720.0f, 230.0f }, 40.0f, 0.25f }, // off the right edge
    };
    int drawn = 0;
    for (const auto& trace : traces)
        for (const auto width : { 1.35f * 0.9f, 1.2f, 0.6f })
        {
            SCOPED_TRACE (juce::String (trace.from.x) + " " + juce::String (width));
            const auto along = trace.to - trace.from;
            const auto across = Point (-along.y, along.x) / along.getDistanceFromOrigin();
            std::vector<Point> points;
            for (int i = 0; i < 64; ++i)
                points.push_back (trace.from + along * ((float) i / 63.0f)
                                  + across * (trace.amplitude * std::sin (trace.wave * (float) i)));
            const auto thin = [&] (MarkRaster& r) { r.addRoundStroke (points.data(), (int) points.size(), width); };
            const auto compared = comparedWithCapsules (background, thin, colour);
            ASSERT_EQ (compared.firstUnlike, juce::Point<int> (-1, -1));
            drawn += compared.drawn;
        }
    EXPECT_GT (drawn, 0);
}

TEST (MarkRaster, AThinStrokeDownBothEdgesFillsExactlyAsItsCapsulesDo)
{
    // Steep down the image's left edge, across, and steep down its right edge (and the other way
    // about): the pixels at one row's end lie just before the next row's first ones (rows packed
    // without a gap), and the steep stretches' few pixels a row are blended in pairs of rows. The
    // second stretch starts from four rows above the first one's end to four below, a quarter of
    // a row further each time, so somewhere a row's last pixels and the first ones of the row
    // below are blended together, in either order. A chevron off the picture turns the stroke
    // into capsules, which must give the very same pixels.
    const auto background = patterned (200, 64);
    ASSERT_EQ (juce::Image::BitmapData (background, juce::Image::BitmapData::readOnly).lineStride, 3 * 200);
    const auto colour = juce::Colour (0xd9f0a050);
    int drawn = 0;
    for (int step = 0; step <= 32; ++step)
        for (const auto first : { 8.0f, 9.0f }) // an even and an odd number of rows
            for (const auto& edges : { std::array<float, 2> { 0.4f, 199.6f }, std::array<float, 2> { 199.6f, 0.4f } })
            {
                const auto second = 16.0f + 0.25f * (float) step;
                const std::vector<Point> points {
                    { edges[0], first }, { edges[0], 20.0f }, { edges[1], second }, { edges[1], second + 12.0f }
                };
                SCOPED_TRACE (juce::String (first) + " " + juce::String (second) + " from " + juce::String (edges[0]));
                const auto thin = [&] (MarkRaster& r) { r.addRoundStroke (points.data(), (int) points.size(), 1.2f); };
                const auto compared = comparedWithCapsules (background, thin, colour);
                ASSERT_EQ (compared.firstUnlike, juce::Point<int> (-1, -1));
                drawn += compared.drawn;
            }
    EXPECT_GT (drawn, 0);
}

TEST (MarkRaster, AThinStrokeNotingMoreThanItsFirstRoomFillsExactlyAsItsCapsulesDo)
{
    // Strokes whose pixels take more notes than a raster keeps room for at first: long level
    // runs back and forth across a wide picture, long steep runs up and down it, and a great many
    // short level steps. Each must give the very same pixels as its capsules (a chevron off the
    // picture turns it into capsules), filled by a fresh raster and by one that has filled the
    // others.
    const auto background = patterned (1000, 300);
    const auto colour = juce::Colour (0xd9f0a050);
    std::vector<Point> level, steep, steps;
    for (int i = 0; i < 40; ++i)
    {
        level.push_back ({ i % 2 == 0 ? 10.3f : 990.6f, 8.0f + 7.1f * (float) i });
        steep.push_back ({ 8.0f + 24.3f * (float) i, i % 2 == 0 ? 5.2f : 294.7f });
    }
    for (int i = 0; i < 1200; ++i)
        steps.push_back ({ 5.0f + 0.8f * (float) i, 20.0f + 0.35f * (float) (i % 100) + 0.2f * (float) (i % 3) });
    MarkRaster reused;
    int drawn = 0;
    for (const auto* stroke : { &level, &steep, &steps })
    {
        SCOPED_TRACE ((int) stroke->size());
        const auto thin = [&] (MarkRaster& r) { r.addRoundStroke (stroke->data(), (int) stroke->size(), 1.2f); };
        const auto alone = filled (background, thin, colour);
        const auto asCapsules = filled (background, asCapsulesOf (thin), colour);
        auto again = background.createCopy();
        {
            const juce::Image::BitmapData pixels (again, juce::Image::BitmapData::readWrite);
            reused.clear();
            thin (reused);
            reused.fill (pixels, colour.getPixelARGB(), { nullptr, 32, 10 });
        }
        for (int y = 0; y < background.getHeight(); ++y)
            for (int x = 0; x < background.getWidth(); ++x)
            {
                drawn += alone.getPixelAt (x, y) != background.getPixelAt (x, y) ? 1 : 0;
                ASSERT_EQ (alone.getPixelAt (x, y), asCapsules.getPixelAt (x, y)) << x << " " << y;
                ASSERT_EQ (again.getPixelAt (x, y), asCapsules.getPixelAt (x, y)) << x << " " << y;
            }
    }
    EXPECT_GT (drawn, 0);
}

TEST (MarkRaster, MarksFillAlikeWithAndWithoutAvx2AndLeaveNothingForTheNext)
{
    // One raster fills mark after mark, as the frame's does: each must look as a fresh raster
    // fills it, with AVX2 or without.
    juce::Image background (juce::Image::RGB, 200, 140, false, juce::SoftwareImageType());
    for (int y = 0; y < background.getHeight(); ++y)
        for (int x = 0; x < background.getWidth(); ++x)
            background.setPixelAt (x, y, juce::Colour ((uint8_t) (40 + x % 11), (uint8_t) (80 + y % 6), 100));
    const auto colour = juce::Colour (0xc8e0f060);
    const int columns = 7, rows = 5;
    std::vector<uint8_t> checkerboard ((size_t) (columns * rows));
    for (size_t i = 0; i < checkerboard.size(); ++i)
        checkerboard[i] = (uint8_t) ((i / columns + i % columns + 1) % 2);
    const std::array<Point, 3> chevron { Point (170.0f, 120.0f), { 176.0f, 126.0f }, { 170.0f, 132.0f } };
    MarkRaster reused;
    int drawnInFlagged = 0;
    const std::array<const std::vector<uint8_t>*, 2> flagSets { nullptr, &checkerboard };
    for (const auto* flags : flagSets)
        for (const auto width : { 1.35f, 0.6f })
            for (const auto& stroke : thinStrokes())
                for (const auto joined : { false, true }) // alone, or a capsule among other pieces
                {
                    SCOPED_TRACE (juce::String (width) + " " + juce::String ((int) stroke.size()) + " points"
                                  + (joined ? " joined" : "") + (flags != nullptr ? " in flagged squares" : ""));
                    const auto add = [&] (MarkRaster& r) {
                        r.clear();
                        r.addRoundStroke (stroke.data(), (int) stroke.size(), width);
                        if (joined)
                            r.addChevron (chevron, 1.8f);
                    };
                    const auto fillWith = [&] (MarkRaster& r, bool avx2) {
                        auto image = background.createCopy();
                        add (r);
                        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
                        const MarkRaster::Squares squares { flags != nullptr ? flags->data() : nullptr, columns, rows };
                        if (avx2)
                            r.fill (pixels, colour.getPixelARGB(), squares);
                        else
                            r.fillWithoutAvx2 (pixels, colour.getPixelARGB(), squares);
                        return image;
                    };
                    MarkRaster fresh, plain;
                    const auto expected = fillWith (fresh, true);
                    const auto withoutAvx2 = fillWith (plain, false);
                    const auto again = fillWith (reused, true);
                    int drawn = 0;
                    for (int y = 0; y < background.getHeight(); ++y)
                        for (int x = 0; x < background.getWidth(); ++x)
                        {
                            drawn += expected.getPixelAt (x, y) != background.getPixelAt (x, y) ? 1 : 0;
                            ASSERT_EQ (withoutAvx2.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << " " << y;
                            ASSERT_EQ (again.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << " " << y;
                        }
                    // Some strokes lie wholly outside the flagged squares.
                    if (flags == nullptr)
                    {
                        EXPECT_GT (drawn, 0);
                    }
                    drawnInFlagged += flags != nullptr ? drawn : 0;
                }
    EXPECT_GT (drawnInFlagged, 0);
}

TEST (MarkRaster, MarksWithCoordinatesThatAreNotNumbersDrawNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const juce::Image grey = [] {
        juce::Image image (juce::Image::RGB, 96, 64, false, juce::SoftwareImageType());
        image.clear (image.getBounds(), juce::Colour (0xff404040));
        return image;
    }();
    const std::vector<Point> trace { { 10.0f, 10.0f }, { 30.0f, nan }, { 50.0f, 20.0f } };
    const std::array<Point, 3> chevron { Point (40.0f, 30.0f), { inf, 33.0f }, { 40.0f, 36.0f } };
    FlowFrame frame;
    frame.fit (96, 64, 1.0f);
    frame.refresh ({ 0, 0, 96, 64 }, grey, [&] (MarkTarget& target) {
        target.strokeRound (trace.data(), (int) trace.size(), 1.35f, juce::Colours::white);
        target.strokeRound (trace.data(), 1, nan, juce::Colours::white);
        target.strokeChevron (chevron, 1.8f, juce::Colours::white);
        target.strokeArc ({ 48.0f, 32.0f }, nan, 0.0f, 1.0f, 2.6f, juce::Colours::white);
        target.strokeArc ({ 48.0f, 32.0f }, 12.5f, 0.0f, inf, 2.6f, juce::Colours::white);
    });
    EXPECT_EQ (compare (frame.getImage(), grey, grey).sum, 0.0);
}

} // namespace tulvex::test
