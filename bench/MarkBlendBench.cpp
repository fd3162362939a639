// Blending marks' antialiased pixels into an RGB image: rows of levels as a stroke's squares hand
// them over (a run per row of a 32-px square, levels rising over the edge, full in the middle),
// for runs as short as a thin trace's and as long as a level cable's; and a kept strength stroke
// along a whole cable drawn at the widths a wavering strength moves it through, with and without
// AVX2; and a detailed trace (a thin stroke of 64 points that moves every tick) drawn afresh.

#include "editor/MarkBlend.h"
#include "editor/MarkRaster.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int width = 640, height = 384, square = tulvex::MarkRaster::square;

juce::Image greyImage()
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), juce::Colour (0xff3a4048));
    return image;
}

// A stroke's levels across a run: rising over one edge, full in the middle, falling over the other.
std::vector<uint8_t> runLevels (int length)
{
    std::vector<uint8_t> levels ((size_t) length + tulvex::ColourBytes::run, 0);
    for (int i = 0; i < length; ++i)
    {
        const auto fromEdge = std::min (i, length - 1 - i);
        levels[(size_t) i] = (uint8_t) std::min (255, 40 + 90 * fromEdge + (i * 37) % 23);
    }
    return levels;
}

void BM_BlendRuns (benchmark::State& state)
{
    const auto length = (int) state.range (0);
    auto image = greyImage();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const auto levels = runLevels (length);
    const tulvex::ColourBytes colour (juce::Colour (0x9df0a050).getPixelARGB());
    // Every square's rows, each with a run starting a little further along, as a slanting
    // stroke's rows do.
    std::vector<std::vector<tulvex::RowRun>> squares;
    for (int top = 0; top < height; top += square)
        for (int left = 0; left + square <= width; left += square)
        {
            std::vector<tulvex::RowRun> runs;
            for (int y = 0; y < square; ++y)
            {
                const auto x = left + (y * 5) % std::max (1, square - length + 1);
                runs.push_back ({ pixels.getPixelPointer (x, top + y), levels.data(), length, width - x });
            }
            squares.push_back (std::move (runs));
        }
    for (auto _ : state)
    {
        for (const auto& runs : squares)
            tulvex::blendRuns (runs.data(), (int) runs.size(), colour);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) squares.size() * square * length);
}
BENCHMARK (BM_BlendRuns)->Arg (3)->Arg (6)->Arg (16)->Arg (32);

void BM_KeptStrokeAtWavingWidths (benchmark::State& state)
{
    auto image = greyImage();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // A sagging cable's strength stroke across the picture, kept once.
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < 25; ++i)
    {
        const auto t = (float) i / 24.0f;
        points.push_back ({ 20.0f + 600.0f * t, 40.0f + 300.0f * t * (1.0f - t) * 4.0f * 0.8f });
    }
    tulvex::MarkRaster raster;
    tulvex::MarkRaster::Kept kept;
    constexpr float radius = 2.2f;
    raster.addRoundStroke (points.data(), (int) points.size(), 2.0f * radius);
    raster.keepRound (kept, width, height, 1.0f, radius + tulvex::MarkRaster::Kept::spare);
    const std::vector<uint8_t> flags ((size_t) (width / square * height / square), 1);
    const tulvex::MarkRaster::Squares squares { flags.data(), width / square, height / square };
    using KeptFill = void (*) (const tulvex::MarkRaster::Kept&, const juce::Image::BitmapData&, juce::PixelARGB,
                               const tulvex::MarkRaster::Squares&, float);
    const auto fill = state.range (0) != 0 ? static_cast<KeptFill> (&tulvex::MarkRaster::fill)
                                           : static_cast<KeptFill> (&tulvex::MarkRaster::fillWithoutAvx2);
    int tick = 0;
    for (auto _ : state)
    {
        const auto wave = 0.5f * (float) (tick++ % 4) / 3.0f;
        fill (kept, pixels, juce::Colour (0x9df0a050).getPixelARGB(), squares, radius - 0.25f + wave);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
// Argument: 1 as the processor runs it, 0 without AVX2.
BENCHMARK (BM_KeptStrokeAtWavingWidths)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

void BM_ThinTraceDrawnAfresh (benchmark::State& state)
{
    auto image = greyImage();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    // Across the picture, level and steep stretches, as an audio trace along a sagging cable.
    std::vector<juce::Point<float>> points (64);
    tulvex::MarkRaster raster;
    const std::vector<uint8_t> flags ((size_t) (width / square * height / square), 1);
    const tulvex::MarkRaster::Squares squares { flags.data(), width / square, height / square };
    const auto avx2 = state.range (0) != 0;
    int tick = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto t = (float) i / 63.0f, phase = 0.7f * (float) i + 0.4f * (float) tick;
            points[i] = { 20.0f + 600.0f * t, 60.0f + 260.0f * t * (1.0f - t) + 14.0f * std::sin (phase) };
        }
        ++tick;
        raster.clear();
        raster.addRoundStroke (points.data(), (int) points.size(), 1.35f * 0.9f);
        if (avx2)
            raster.fill (pixels, juce::Colour (0xd9f0a050).getPixelARGB(), squares);
        else
            raster.fillWithoutAvx2 (pixels, juce::Colour (0xd9f0a050).getPixelARGB(), squares);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
// Argument: 1 as the processor runs it, 0 without AVX2.
BENCHMARK (BM_ThinTraceDrawnAfresh)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
