// Composing a kept picture's parts over a row of the layer in one pass must give exactly what
// composing them first and then letting the renderer draw the result over the row gives, touch
// nothing past the row's end, and leave the row alone where the picture is clear.

#include "panels/PixelBlend.h"
#include "panels/widgets/TintCompose.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{
struct Parts
{
    std::vector<juce::uint8> black, white[3];
};

// Parts of premultiplied pixels: every part shares the black one's alpha; the white parts differ
// from it where a tint reaches. Some pixels clear, some opaque.
Parts partsOf (juce::Random& rng, int count)
{
    Parts parts;
    parts.black.resize ((size_t) count * 4);
    for (auto& w : parts.white)
        w.resize ((size_t) count * 4);
    for (int x = 0; x < count; ++x)
    {
        const auto kind = rng.nextInt (4);
        const auto alpha = kind == 0 ? 0 : kind == 1 ? 255 : rng.nextInt (256);
        const auto channel = [&] { return (juce::uint8) (alpha == 0 ? 0 : rng.nextInt (alpha + 1)); };
        const auto set = [&] (std::vector<juce::uint8>& part, bool own) {
            auto* p = part.data() + 4 * x;
            for (const auto c : { juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB })
                p[c] = own ? channel() : parts.black[(size_t) (4 * x + c)];
            p[juce::PixelARGB::indexA] = (juce::uint8) alpha;
        };
        set (parts.black, true);
        for (auto& w : parts.white)
            set (w, rng.nextBool());
    }
    return parts;
}

// The white parts' rows as composing reads them, from this pixel on; null past the tints used.
tulvex::WhiteRows whiteRowsOf (const Parts& parts, int numTints, size_t offset = 0)
{
    tulvex::WhiteRows white {};
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t] = parts.white[t].data() + offset;
    return white;
}
} // namespace

TEST (TintCompose, ComposingOverARowIsTheRenderersBlendOfTheComposedRow)
{
    juce::Random rng (7);
    const std::array<juce::Colour, 3> tints { juce::Colour (0xffc83a91), juce::Colour (0xff17e4fe),
                                              juce::Colour (0xff01ff80) };
    for (const auto avx2 : { true, false })
        for (int numTints = 0; numTints <= 3; ++numTints)
        {
            const tulvex::TintWeights weights (tints, numTints);
            for (int count = 1; count <= 70; ++count)
            {
                const auto parts = partsOf (rng, count);
                const auto white = whiteRowsOf (parts, numTints);

                // The row under it: a colour of its own at every pixel, and pixels past both ends.
                juce::Image row (juce::Image::RGB, count + 2, 1, false, juce::SoftwareImageType());
                for (int x = 0; x < count + 2; ++x)
                    row.setPixelAt (x, 0,
                                    juce::Colour ((juce::uint8) rng.nextInt (256), (juce::uint8) rng.nextInt (256),
                                                  (juce::uint8) rng.nextInt (256)));
                const auto original = row.createCopy();

                // Expected: the composed row as an image, drawn over the row by the renderer.
                juce::Image composed (juce::Image::ARGB, count, 1, true, juce::SoftwareImageType());
                {
                    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::writeOnly);
                    tulvex::composeRow (out.getLinePointer (0), parts.black.data(), white, weights, count, avx2);
                }
                auto expected = row.createCopy();
                {
                    juce::Graphics g (expected);
                    g.drawImageAt (composed, 1, 0);
                }

                {
                    const juce::Image::BitmapData data (row, juce::Image::BitmapData::readWrite);
                    tulvex::composeRowOver (reinterpret_cast<juce::PixelRGB*> (data.getLinePointer (0)) + 1,
                                            parts.black.data(), white, weights, count, avx2);
                }
                int wrong = 0;
                for (int x = 0; x < count + 2; ++x)
                    wrong += row.getPixelAt (x, 0) != expected.getPixelAt (x, 0);
                EXPECT_EQ (wrong, 0) << "avx2 " << avx2 << ", " << numTints << " tints, " << count << " pixels";
                EXPECT_EQ (row.getPixelAt (0, 0), original.getPixelAt (0, 0));
                EXPECT_EQ (row.getPixelAt (count + 1, 0), original.getPixelAt (count + 1, 0));
                // A clear pixel leaves the row as it was.
                for (int x = 0; x < count; ++x)
                {
                    if (parts.black[(size_t) (4 * x + juce::PixelARGB::indexA)] == 0)
                    {
                        EXPECT_EQ (row.getPixelAt (x + 1, 0), original.getPixelAt (x + 1, 0)) << "pixel " << x;
                    }
                }
            }
        }
}

// Eight pixels at a time (AVX2, where the processor has it) and four must give the same levels:
// each works the sum its own way. Parts at every level, weights from none to full.
TEST (TintCompose, BothWaysOfComposingGiveTheSameLevels)
{
    juce::Random rng (11);
    for (int numTints = 1; numTints <= 3; ++numTints)
        for (const auto tints :
             { std::array<juce::Colour, 3> { juce::Colour (0xffc83a91), juce::Colour (0xff17e4fe),
                                             juce::Colour (0xff01ff80) },
               std::array<juce::Colour, 3> { juce::Colours::white, juce::Colours::white, juce::Colours::black },
               std::array<juce::Colour, 3> { juce::Colour (0xff010203), juce::Colour (0xfffefdfc),
                                             juce::Colour (0xff808080) } })
        {
            const tulvex::TintWeights weights (tints, numTints);
            for (int count = 1; count <= 70; ++count)
            {
                const auto parts = partsOf (rng, count);
                const auto white = whiteRowsOf (parts, numTints);
                std::vector<juce::uint8> wide ((size_t) count * 4), narrow ((size_t) count * 4);
                tulvex::composeRow (wide.data(), parts.black.data(), white, weights, count, true);
                tulvex::composeRow (narrow.data(), parts.black.data(), white, weights, count, false);
                EXPECT_EQ (wide, narrow) << numTints << " tints, " << count << " pixels";
            }
        }
}

// Worked numbers: a half-covered pixel of black part (alpha 128, red 20) and white part (red 120)
// with a tint of red 51 composes to 20 + 100 * 51 / 255 = 40 red, alpha 128; over a target of
// red 200 that is 40 + 200 * 128 / 256 = 140.
TEST (TintCompose, AHalfCoveredPixelComposesAndBlendsToWorkedLevels)
{
    juce::PixelARGB black (128, 20, 0, 0), white (128, 120, 0, 0);
    const tulvex::TintWeights weights ({ juce::Colour (51, 0, 0), juce::Colours::black, juce::Colours::black }, 1);
    for (const auto avx2 : { true, false })
        for (const auto count : { 1, 9 })
        {
            std::vector<juce::PixelARGB> b ((size_t) count, black), w ((size_t) count, white);
            std::vector<juce::PixelRGB> to ((size_t) count);
            for (auto& p : to)
                p.setARGB (255, 200, 100, 50);
            tulvex::composeRowOver (to.data(), reinterpret_cast<const juce::uint8*> (b.data()),
                                    { reinterpret_cast<const juce::uint8*> (w.data()), nullptr, nullptr }, weights,
                                    count, avx2);
            for (const auto& p : to)
            {
                EXPECT_EQ (p.getRed(), 140) << "avx2 " << avx2 << ", " << count;
                EXPECT_EQ (p.getGreen(), 50) << "avx2 " << avx2 << ", " << count;
                EXPECT_EQ (p.getBlue(), 25) << "avx2 " << avx2 << ", " << count;
            }
        }
}

// A whole picture composed over an image through its rows' spans: each pixel of a span inside the
// area must be the composed pixel blended as blendRow blends it, and nothing else may change. The
// cases put the picture across the image's left and right edges (fewer than eight of its columns
// inside), cut its spans short with the area, and leave spans of eight and more whole.
TEST (TintCompose, APictureComposedOverAnImageIsEachSpansPixelsBlended)
{
    struct Case
    {
        int imageWidth, atX;
        juce::Rectangle<int> area; // picture coordinates
    };
    constexpr int width = 20, height = 4;
    const Case cases[] {
        { 12, 6, { 0, 0, 6, height } },     // six columns in, at the image's right edge
        { 30, -15, { 15, 0, 5, height } },  // five columns in, from the image's left edge
        { 40, -3, { 3, 0, 17, height } },   // all in but three columns off the left
        { 40, 9, { 0, 0, width, height } }, // all of it
        { 40, 9, { 6, 1, 3, 2 } },          // a strip narrower than eight
        { 40, 9, { 2, 0, 15, 3 } },
    };
    // Spans per row: short, long, touching the picture's ends and beside each other.
    const std::vector<std::pair<int, int>> spans { { 0, 3 },  { 5, 9 },  { 12, 20 }, // row 0
                                                   { 1, 19 },                        // row 1
                                                   { 0, 20 },                        // row 2
                                                   { 4, 6 },  { 17, 20 } };          // row 3
    const int rowSpans[] { 0, 3, 4, 5, 7 };
    const std::array<juce::Colour, 3> tints { juce::Colour (0xffc83a91), juce::Colour (0xff17e4fe),
                                              juce::Colour (0xff01ff80) };
    juce::Random rng (23);
    for (const auto avx2 : { true, false })
        for (int numTints = 0; numTints <= 3; ++numTints)
            for (const auto& c : cases)
            {
                const auto parts = partsOf (rng, width * height);
                const tulvex::TintWeights weights (tints, numTints);
                tulvex::KeptParts kept;
                kept.black = parts.black.data();
                kept.white = whiteRowsOf (parts, numTints);
                kept.lineStride = 4 * width;
                kept.width = width;
                kept.spans = spans.data();
                kept.rowSpans = rowSpans;

                const juce::Point<int> at (c.atX, 2);
                juce::Image image (juce::Image::RGB, c.imageWidth, height + 4, false, juce::SoftwareImageType());
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        image.setPixelAt (x, y,
                                          juce::Colour ((juce::uint8) rng.nextInt (256),
                                                        (juce::uint8) rng.nextInt (256),
                                                        (juce::uint8) rng.nextInt (256)));
                auto expected = image.createCopy();
                {
                    const juce::Image::BitmapData to (expected, juce::Image::BitmapData::readWrite);
                    for (int y = c.area.getY(); y < c.area.getBottom(); ++y)
                        for (int s = rowSpans[y]; s < rowSpans[y + 1]; ++s)
                            for (int x = juce::jmax (spans[(size_t) s].first, c.area.getX());
                                 x < juce::jmin (spans[(size_t) s].second, c.area.getRight()); ++x)
                            {
                                const auto offset = (size_t) (4 * (y * width + x));
                                const auto white = whiteRowsOf (parts, numTints, offset);
                                juce::PixelARGB composed;
                                tulvex::composeRow (reinterpret_cast<juce::uint8*> (&composed),
                                                    parts.black.data() + offset, white, weights, 1, false);
                                tulvex::blendRowWithoutAvx2 (
                                    &composed,
                                    reinterpret_cast<juce::PixelRGB*> (to.getPixelPointer (x + at.x, y + at.y)), 1);
                            }
                }
                {
                    const juce::Image::BitmapData to (image, juce::Image::BitmapData::readWrite);
                    tulvex::composePictureOver (to, at, kept, c.area, weights, avx2);
                }
                int wrong = 0;
                for (int y = 0; y < image.getHeight(); ++y)
                    for (int x = 0; x < image.getWidth(); ++x)
                        wrong += image.getPixelAt (x, y) != expected.getPixelAt (x, y);
                EXPECT_EQ (wrong, 0) << "avx2 " << avx2 << ", " << numTints << " tints, image " << c.imageWidth
                                     << ", at " << c.atX << ", area " << c.area.toString();
            }
}
