// Painting every cable of a full rack once, as one 30 Hz repaint of the overlay would: 190
// cables between random plug points of a 24-space rack, software renderer.

#include "editor/CableDrawing.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int rackWidth = 1824;
constexpr int rackHeight = 4 * 432 + 40; // four rows of six spaces

void BM_PaintFullRackCables (benchmark::State& state)
{
    const auto cableCount = (int) state.range (0);
    juce::Random rng (1234);
    std::vector<std::pair<juce::Point<float>, juce::Point<float>>> ends;
    for (int i = 0; i < cableCount; ++i)
        ends.push_back ({ { rng.nextFloat() * rackWidth, rng.nextFloat() * (rackHeight - 60) },
                          { rng.nextFloat() * rackWidth, rng.nextFloat() * (rackHeight - 60) } });

    juce::Image image (juce::Image::ARGB, rackWidth, rackHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        for (const auto& [a, b] : ends)
            tulvex::drawCable (g, a, b, juce::Colour (0xffcf8a3b), 1.0f, (float) rackHeight);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PaintFullRackCables)->Arg (190)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
