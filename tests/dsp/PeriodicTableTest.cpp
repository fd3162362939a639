#include "dsp/PeriodicTable.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace tulvex::dsp
{
namespace
{

constexpr double twoPi = 6.283185307179586476925;

// The largest |f''| of a wave over one cycle (per cycle squared), by second differences.
double largestCurvature (const std::function<double (double)>& wave)
{
    constexpr int points = 1 << 18;
    constexpr double h = 1.0 / points;
    double largest = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double p = i * h;
        largest = std::max (largest, std::abs (wave (p + h) - 2.0 * wave (p) + wave (p - h)) / (h * h));
    }
    return largest;
}

TEST (PeriodicTable, ReadsWithinTheCurvatureBoundOverWholeCycles)
{
    struct Case
    {
        const char* name;
        std::function<double (double)> wave;
    };

    const Case cases[] = {
        { "sine", [] (double p) { return std::sin (twoPi * p); } },
        { "tanh of 8 sines", [] (double p) { return std::tanh (8.0 * std::sin (twoPi * p)); } },
        { "two partials", [] (double p) { return 0.7 * std::sin (twoPi * p) + 0.3 * std::cos (3.0 * twoPi * p); } },
    };

    constexpr double size = PeriodicTable::size;
    std::mt19937 random (7);

    for (const auto& c : cases)
    {
        const PeriodicTable table (c.wave);

        // The stated bound, plus the rounding of single precision (the value, the slope and
        // the phase itself).
        const double bound = largestCurvature (c.wave) / (8.0 * size * size) + 3.0e-7;

        double worst = 0.0;
        std::uniform_real_distribution<double> anywhere (0.0, 1.0);
        for (int i = 0; i < 400000; ++i)
        {
            const auto p = (float) (i < 200000 ? i / 200000.0 : anywhere (random));
            worst = std::max (worst, std::abs ((double) table.read (p) - c.wave ((double) p)));
        }
        EXPECT_LT (worst, bound) << c.name;

        // Whole cycles away (up to the stated 1024) and in table steps, the same reads, for phases
        // that stay exact there.
        for (const float p : { 0.0f, 0.125f, 0.3125f, 0.75f, 0.9990234375f })
            for (const float cycles : { -3.0f, -1.0f, 1.0f, 5.0f, 1000.0f })
            {
                EXPECT_EQ (table.read (p), table.read (p + cycles)) << c.name << " " << p << " " << cycles;
                EXPECT_EQ (table.read (p), table.readSteps (p * (float) size)) << c.name;
            }
    }
}

} // namespace
} // namespace tulvex::dsp
