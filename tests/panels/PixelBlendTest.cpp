// The row blender must give exactly what the renderer gives when it draws a premultiplied ARGB
// image over an RGB one: for clear, opaque and partly covered pixels, any width and any offset.

#include "panels/PixelBlend.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// A premultiplied pixel: each channel at most the alpha.
juce::PixelARGB premultiplied (juce::Random& rng, int alpha)
{
    const auto channel = [&] { return (juce::uint8) (alpha == 0 ? 0 : rng.nextInt (alpha + 1)); };
    return juce::PixelARGB ((juce::uint8) alpha, channel(), channel(), channel());
}

using Alphas = std::function<int (juce::Random&, int x, int y)>;

juce::Image layerOf (int width, int height, const Alphas& alphaAt, int seed)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Random rng (seed);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)) =
                premultiplied (rng, alphaAt (rng, x, y));
    return image;
}

// The renderer's own result: `from` drawn over `to` with only `area` painted.
juce::Image drawnByRenderer (const juce::Image& from, juce::Point<int> fromTopLeft, const juce::Image& to,
                             juce::Rectangle<int> area)
{
    auto result = to.createCopy();
    juce::Graphics g (result);
    g.reduceClipRegion (area);
    g.drawImageAt (from, area.getX() - fromTopLeft.x, area.getY() - fromTopLeft.y);
    return result;
}

using RowBlend = void (*) (const juce::PixelARGB*, juce::PixelRGB*, int) noexcept;

// `from`, whose pixel at fromTopLeft lands on the area's top left, blended over `area` of `to`
// row by row.
void blendPixels (const juce::Image& from, juce::Point<int> fromTopLeft, juce::Image& to, juce::Rectangle<int> area,
                  RowBlend blendRow = tulvex::blendRow)
{
    area = area.getIntersection (to.getBounds());
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData source (from, fromTopLeft.x, fromTopLeft.y, area.getWidth(), area.getHeight());
    const juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    for (int y = 0; y < area.getHeight(); ++y)
        blendRow (reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y)),
                  reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y)), area.getWidth());
}

} // namespace

TEST (PixelBlend, BlendsAsTheRendererDrawsAnImageOver)
{
    const Alphas clear = [] (juce::Random&, int, int) { return 0; };
    const Alphas opaque = [] (juce::Random&, int, int) { return 255; };
    const Alphas anyAlpha = [] (juce::Random& rng, int, int) { return rng.nextInt (256); };
    // Runs of clear, opaque and faint pixels of uneven lengths, as a stroke's edges leave them.
    const Alphas runs = [] (juce::Random& rng, int x, int y) {
        const auto band = (x + 3 * y) / 5 % 4;
        return band == 0 ? 0 : band == 1 ? 255 : band == 2 ? 1 + rng.nextInt (254) : (x % 2 == 0 ? 255 : 0);
    };
    const Alphas nearlyClear = [] (juce::Random& rng, int, int) { return rng.nextInt (3); };
    const Alphas nearlyOpaque = [] (juce::Random& rng, int, int) { return 253 + rng.nextInt (3); };

    struct Case
    {
        const char* name;
        const Alphas& alphas;
        int layerWidth, layerHeight;
        juce::Point<int> fromTopLeft;
        juce::Rectangle<int> area; // in the background, 40 x 30
    };
    const Case cases[] = {
        { "clear", clear, 40, 30, {}, { 0, 0, 40, 30 } },
        { "opaque", opaque, 40, 30, {}, { 0, 0, 40, 30 } },
        { "any alpha", anyAlpha, 40, 30, {}, { 0, 0, 40, 30 } },
        { "runs", runs, 40, 30, {}, { 0, 0, 40, 30 } },
        { "nearly clear", nearlyClear, 40, 30, {}, { 0, 0, 40, 30 } },
        { "nearly opaque", nearlyOpaque, 40, 30, {}, { 0, 0, 40, 30 } },
        { "one pixel", anyAlpha, 1, 1, {}, { 17, 9, 1, 1 } },
        { "odd width", runs, 37, 11, {}, { 3, 5, 37, 11 } },
        { "offset into the layer", anyAlpha, 61, 43, { 13, 7 }, { 2, 1, 33, 29 } },
        { "offset runs, odd area", runs, 50, 40, { 9, 4 }, { 5, 3, 31, 23 } },
        { "one column", runs, 20, 30, { 7, 0 }, { 39, 0, 1, 30 } },
    };
    for (const auto& c : cases)
    {
        const auto layer = layerOf (c.layerWidth, c.layerHeight, c.alphas, 7);
        const auto background = tulvex::test::randomOpaqueImage (40, 30, 3);
        auto blended = background.createCopy();
        blendPixels (layer, c.fromTopLeft, blended, c.area);
        juce::String first;
        EXPECT_EQ (tulvex::test::differingPixels (blended, drawnByRenderer (layer, c.fromTopLeft, background, c.area),
                                                  0, first),
                   0)
            << c.name << ": " << first;
    }
}

// Rows are blended several pixels at a time with the rest one by one: every width across a few
// vector widths, at odd offsets in both images, with the alphas at the ends of the range.
TEST (PixelBlend, EveryRowWidthAndOffsetBlendsAsTheRendererDoes)
{
    const Alphas edges = [] (juce::Random& rng, int, int) {
        constexpr int alphas[] = { 0, 1, 254, 255 };
        return alphas[rng.nextInt (4)];
    };
    const auto layer = layerOf (50, 9, edges, 11);
    const auto background = tulvex::test::randomOpaqueImage (40, 30, 5);
    for (int width = 1; width <= 33; ++width)
        for (const auto offset : { 0, 1, 3, 7 })
        {
            const juce::Rectangle<int> area (offset, 2 * (offset % 3), width, 5);
            const juce::Point<int> fromTopLeft (2 * offset + 1, 3);
            const auto expected = drawnByRenderer (layer, fromTopLeft, background, area);
            auto blended = background.createCopy();
            blendPixels (layer, fromTopLeft, blended, area);
            juce::String first;
            EXPECT_EQ (tulvex::test::differingPixels (blended, expected, 0, first), 0)
                << "width " << width << ", offset " << offset << ": " << first;

            // The blend processors without AVX2 run, whatever this one has.
            auto plain = background.createCopy();
            blendPixels (layer, fromTopLeft, plain, area, tulvex::blendRowWithoutAvx2);
            EXPECT_EQ (tulvex::test::differingPixels (plain, expected, 0, first), 0)
                << "without AVX2, width " << width << ", offset " << offset << ": " << first;
        }
}

// A row's spans are blended in one call; each must come out as blendRow blends that stretch of the
// row on its own (as processors without AVX2 blend it, a path apart from the AVX2 one). Rows of
// random runs 1..70 px long (what a cable layer holds), given as the runs themselves, widened to
// whole groups of four and joined, or as one span over the row (so holding clear pixels), cut at
// square edges and at odd places.
TEST (PixelBlend, RowSpansBlendAsEachRunBlendedOnItsOwn)
{
    static constexpr int width = 300;
    juce::Random rng (23);
    using Spans = std::vector<tulvex::PixelSpan>;
    const auto widened = [] (const Spans& runs) {
        Spans spans;
        for (const auto& run : runs)
        {
            const tulvex::PixelSpan span { run.first / 4 * 4, std::min (width, (run.second + 3) / 4 * 4) };
            if (! spans.empty() && spans.back().second >= span.first)
                spans.back().second = span.second;
            else
                spans.push_back (span);
        }
        return spans;
    };
    struct Cut
    {
        int left, right;
    };
    const Cut cuts[] = { { 0, width }, { 32, 96 }, { 64, 65 }, { 13, 250 }, { 96, 288 }, { 287, 300 }, { 5, 9 } };
    using SpanBlend =
        void (*) (const juce::PixelARGB*, juce::PixelRGB*, const tulvex::PixelSpan*, int, int, int) noexcept;
    const std::pair<const char*, SpanBlend> blends[] = { { "blendRowSpans", tulvex::blendRowSpans },
                                                         { "without AVX2", tulvex::blendRowSpansWithoutAvx2 } };

    for (int row = 0; row < 40; ++row)
    {
        // Runs of covered pixels between clear gaps: opaque (a cable's core), faint (its shadow),
        // mixed, or all but opaque.
        std::vector<juce::PixelARGB> layer (width, juce::PixelARGB (0, 0, 0, 0));
        Spans runs;
        for (auto x = rng.nextInt (20); x < width;)
        {
            const auto end = std::min (width, x + 1 + rng.nextInt (70));
            const auto kind = rng.nextInt (4);
            for (auto i = x; i < end; ++i)
                layer[(size_t) i] = premultiplied (rng, kind == 0 || (kind >= 2 && rng.nextBool()) ? 255
                                                        : kind == 3                                ? 254
                                                                    : 1 + rng.nextInt (255));
            runs.push_back ({ x, end });
            x = end + 1 + rng.nextInt (row % 2 == 0 ? 3 : 24);
        }
        std::vector<juce::PixelRGB> target (width);
        for (auto& pixel : target)
            pixel.setARGB (255, (juce::uint8) rng.nextInt (256), (juce::uint8) rng.nextInt (256),
                           (juce::uint8) rng.nextInt (256));

        for (const auto& cut : cuts)
        {
            auto expected = target;
            for (const auto& run : runs)
                if (const auto begin = std::max (run.first, cut.left), end = std::min (run.second, cut.right);
                    end > begin)
                    tulvex::blendRowWithoutAvx2 (layer.data() + begin, expected.data() + begin, end - begin);
            // Also the whole row as one span, clear gaps and all.
            for (const auto& spans : { runs, widened (runs), Spans { { 0, width } } })
                for (const auto& [name, blend] : blends)
                {
                    auto blended = target;
                    blend (layer.data(), blended.data(), spans.data(), (int) spans.size(), cut.left, cut.right);
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ (juce::String::toHexString ((int) blended[(size_t) x].getNativeARGB()),
                                   juce::String::toHexString ((int) expected[(size_t) x].getNativeARGB()))
                            << name << ", row " << row << ", " << spans.size() << " spans of " << runs.size() << " runs"
                            << ", cut " << cut.left << ".." << cut.right << ", pixel " << x;
                }
        }
    }
}
