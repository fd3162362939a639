#include "dsp/FastMath.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace tulvex::dsp
{
namespace
{

constexpr double twoPi = 6.283185307179586476925;

// Every point of an even grid of `count` points over lo..hi (both ends included), then as many
// uniformly random points, each given to check.
template <typename Check>
void sweep (double lo, double hi, int count, Check&& check)
{
    for (int i = 0; i <= count; ++i)
        check ((float) (lo + (hi - lo) * i / count));

    std::mt19937 random (12345);
    std::uniform_real_distribution<double> uniform (lo, hi);
    for (int i = 0; i < count; ++i)
        check ((float) uniform (random));
}

// The largest relative error of an approximation of gain * 2^(scale x) over lo..hi (sweep's
// points).
template <typename Approximation>
double worstExp2Error (double lo, double hi, int count, Approximation&& approximation, double gain = 1.0,
                       double scale = 1.0)
{
    double worst = 0.0;
    sweep (lo, hi, count, [&] (float x) {
        const double exact = gain * std::exp2 (scale * x);
        worst = std::max (worst, std::abs ((double) approximation (x) - exact) / exact);
    });
    return worst;
}

TEST (FastMath, Exp2IsWithinItsRelativeBoundOverItsDomain)
{
    const double worst = worstExp2Error (-126.0, 126.0, 2000000, [] (float x) { return fast::exp2 (x); });
    EXPECT_LT (worst, 5.0e-7);

    // A pitch error in cents: 1200 log2 of the ratio; the bar is a tenth of a cent.
    EXPECT_LT (1200.0 * std::log2 (1.0 + worst), 1.0e-3);

    // Whole octaves are exact, and beyond the domain the result stays finite.
    for (const float octaves : { -126.0f, -1.0f, 0.0f, 1.0f, 10.0f, 126.0f })
        EXPECT_EQ (fast::exp2 (octaves), std::exp2 (octaves)) << octaves;
    EXPECT_EQ (fast::exp2 (1000.0f), std::exp2 (126.0f));
    EXPECT_EQ (fast::exp2 (-1000.0f), std::exp2 (-126.0f));
    EXPECT_TRUE (std::isfinite (fast::exp2 (std::numeric_limits<float>::quiet_NaN())));
}

TEST (FastMath, Exp2OverTwoOctavesIsWithinItsRelativeBound)
{
    const double worst = worstExp2Error (-2.0, 2.0, 2000000, [] (float x) { return fast::exp2TwoOctaves (x); });
    EXPECT_LT (worst, 1.5e-6);
    EXPECT_LT (1200.0 * std::log2 (1.0 + worst), 3.0e-3); // cents; the bar is 0.1

    // With a gain and a scale folded in: gain * 2^(scale x) wherever |scale x| <= 2.
    struct Scaled
    {
        float gain, scale;
    };
    for (const auto& c : { Scaled { 1.0f, 2.0f }, Scaled { 0.043f, 1.37f }, Scaled { 812.5f, 0.25f },
                           Scaled { 3.0e-3f, 2.0f }, Scaled { 1.0f, 0.0f } })
    {
        const fast::ScaledExp2TwoOctaves scaled (c.gain, c.scale);
        const double reach = c.scale > 0.0f ? 2.0 / c.scale : 1.0;
        const double worstScaled = worstExp2Error (-reach, reach, 200000, scaled, c.gain, c.scale);
        EXPECT_LT (worstScaled, 2.0e-6) << c.gain << " " << c.scale;
    }
}

TEST (FastMath, SinesAreWithinTheirAbsoluteBoundOverTheirDomains)
{
    struct Case
    {
        const char* name;
        double lo, hi;
        float (*fast) (float);
        double (*exact) (double);
        double bound;
    };

    const Case cases[] = {
        { "sin2Pi one cycle", -1.0, 1.0, fast::sin2Pi, [] (double p) { return std::sin (twoPi * p); }, 3.0e-7 },
        { "sin2Pi far", -1048576.0, 1048576.0, fast::sin2Pi, [] (double p) { return std::sin (twoPi * p); }, 3.0e-7 },
        { "cos2Pi one cycle", -1.0, 1.0, fast::cos2Pi, [] (double p) { return std::cos (twoPi * p); }, 7.0e-7 },
        // The oscillators' folds reach about 12 radians: 3e-7 + 1e-7 |x|.
        { "sin to 16 rad", -16.0, 16.0, fast::sin, [] (double x) { return std::sin (x); }, 3.0e-7 + 1.6e-6 },
    };

    for (const auto& c : cases)
    {
        double worst = 0.0;
        sweep (c.lo, c.hi, 1000000,
               [&] (float x) { worst = std::max (worst, std::abs ((double) c.fast (x) - c.exact ((double) x))); });
        EXPECT_LT (worst, c.bound) << c.name;
    }

    // The quarter points of a cycle, where the mirroring of the reduction switches.
    EXPECT_NEAR (fast::sin2Pi (0.25f), 1.0f, 3.0e-7f);
    EXPECT_NEAR (fast::sin2Pi (-0.25f), -1.0f, 3.0e-7f);
    EXPECT_NEAR (fast::sin2Pi (0.5f), 0.0f, 3.0e-7f);
    EXPECT_NEAR (fast::cos2Pi (0.0f), 1.0f, 3.0e-7f);
}

TEST (FastMath, TanPrewarpGivesTheCutoffWithinItsBound)
{
    double worstCutoff = 0.0, worstTan = 0.0;
    sweep (1.0e-4, 1.5, 1000000, [&] (float x) {
        const double g = fast::tanPrewarp (x);
        // The cutoff a filter ends up with is proportional to atan (g).
        worstCutoff = std::max (worstCutoff, std::abs (std::atan (g) - (double) x) / (double) x);
        worstTan = std::max (worstTan, std::abs (g - std::tan ((double) x)) / std::tan ((double) x));
    });
    EXPECT_LT (worstCutoff, 1.0e-6); // 1e-4 %, the bar is 0.1 %
    EXPECT_LT (worstTan, 5.0e-6);    // tan itself magnifies its argument's rounding near pi / 2
    EXPECT_EQ (fast::tanPrewarp (0.0f), 0.0f);

    // The one-pole gain G / (1 + G) straight from the angle.
    double worstGain = 0.0;
    sweep (1.0e-4, 1.5, 1000000, [&] (float x) {
        const double G = std::tan ((double) x);
        const double exact = G / (1.0 + G);
        worstGain = std::max (worstGain, std::abs ((double) fast::prewarpedOnePoleGain (x) - exact) / exact);
    });
    EXPECT_LT (worstGain, 1.0e-6);
    EXPECT_EQ (fast::prewarpedOnePoleGain (0.0f), 0.0f);
}

TEST (FastMath, TanhIsWithinItsBoundsAndSaturates)
{
    double worstAbsolute = 0.0, worstRelative = 0.0;
    const auto check = [&] (float x) {
        const double exact = std::tanh ((double) x);
        const double error = std::abs ((double) fast::tanh (x) - exact);
        worstAbsolute = std::max (worstAbsolute, error);
        if (exact != 0.0)
            worstRelative = std::max (worstRelative, error / std::abs (exact));
    };
    sweep (-40.0, 40.0, 2000000, check);
    sweep (-1.0e-3, 1.0e-3, 100000, check); // near 0, where e^(2x) - 1 would cancel
    EXPECT_LT (worstAbsolute, 2.0e-7);      // the bar: 1e-4 of full scale
    EXPECT_LT (worstRelative, 1.0e-6);

    EXPECT_EQ (fast::tanh (0.0f), 0.0f);
    EXPECT_EQ (fast::tanh (1.0e30f), 1.0f);
    EXPECT_EQ (fast::tanh (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_EQ (fast::tanh (std::numeric_limits<float>::quiet_NaN()), 0.0f); // finite, never NaN
    EXPECT_EQ (fast::tanh (-0.3f), -fast::tanh (0.3f));                     // odd
}

TEST (FastMath, ExpMinusOneIsWithinItsRelativeBoundOverItsDomain)
{
    double worst = 0.0;
    const auto check = [&] (float x) {
        if (x == 0.0f)
            return;
        const double exact = std::expm1 ((double) x);
        worst = std::max (worst, std::abs ((double) fast::expMinusOne (x) - exact) / std::abs (exact));
    };
    sweep (-0.34, 0.34, 1000000, check);
    sweep (-1.0e-4, 1.0e-4, 100000, check); // a slow decay's factor, where 1 + x would cancel
    EXPECT_LT (worst, 2.5e-7);
    EXPECT_EQ (fast::expMinusOne (0.0f), 0.0f);
}

TEST (FastMath, InverseSqrtIsWithinItsRelativeBoundOverItsDomain)
{
    double worst = 0.0;
    const auto check = [&] (float x) {
        const double exact = 1.0 / std::sqrt ((double) x);
        worst = std::max (worst, std::abs ((double) fast::inverseSqrt (x) - exact) / exact);
    };
    // Every float of one binade pair (the guess repeats its shape every factor of 4), then
    // decades across the whole domain.
    for (float x = 1.0f; x < 4.0f; x = std::nextafter (x, 5.0f))
        check (x);
    sweep (-30.0, 30.0, 1000000, [&] (float e) { check ((float) std::pow (10.0, (double) e)); });
    EXPECT_LT (worst, 2.0e-7);
}

TEST (FastMath, FiniteOrZeroKeepsFiniteValuesAndZeroesTheRest)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    constexpr float largest = std::numeric_limits<float>::max();

    for (const float x : { 0.0f, -0.0f, 1.5f, -7.0f, tiny, -tiny, largest, -largest })
    {
        EXPECT_EQ (fast::finiteOrZero (x), x) << x;
        EXPECT_EQ (std::signbit (fast::finiteOrZero (x)), std::signbit (x)) << x;
    }
    for (const float x : { inf, -inf, nan, -nan })
        EXPECT_EQ (fast::finiteOrZero (x), 0.0f) << x;
}

TEST (FastMath, SelectGivesTheChosenValueBitForBit)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] { 0.0f, -0.0f, 1.0f, -3.5f, nan, std::numeric_limits<float>::infinity() };

    for (const float a : values)
        for (const float b : values)
        {
            const auto bits = [] (float x) {
                uint32_t u;
                std::memcpy (&u, &x, sizeof u);
                return u;
            };
            EXPECT_EQ (bits (fast::select (true, a, b)), bits (a)) << a << " " << b;
            EXPECT_EQ (bits (fast::select (false, a, b)), bits (b)) << a << " " << b;
        }
}

TEST (FastMath, Log2AndPowAreWithinTheirBounds)
{
    // log2 over every binade of the normal floats: the argument spread evenly in its exponent.
    double worstExcess = 0.0;
    sweep (-126.0, 127.0, 2000000, [&] (float e) {
        const float x = std::exp2 (e);
        const double exact = std::log2 ((double) x);
        const double error = std::abs ((double) fast::log2 (x) - exact);
        worstExcess = std::max (worstExcess, error - 6.0e-8 * std::abs (exact));
    });
    EXPECT_LT (worstExcess, 2.0e-7);

    for (const int k : { -126, -10, -1, 0, 1, 20, 127 })
        EXPECT_EQ (fast::log2 (std::ldexp (1.0f, k)), (float) k) << k; // powers of two are exact

    // The powers the modules use: a 0..1 control to exponents up to 4, relative to the exact power.
    for (const float y : { 0.5f, 1.6f, 2.0f, 4.0f })
    {
        double worst = 0.0;
        sweep (std::pow (2.0, -12.0 / y), 1.0, 1000000, [&] (float x) {
            const double exact = std::pow ((double) x, (double) y);
            worst = std::max (worst, std::abs ((double) fast::pow (x, y) - exact) / exact);
        });
        EXPECT_LT (worst, 2.0e-6) << y;
    }

    EXPECT_EQ (fast::pow (0.0f, 1.6f), 0.0f);
    EXPECT_EQ (fast::pow (1.0f, 1.6f), 1.0f);
    EXPECT_EQ (fast::pow (1.0e-30f, 6.0f), 0.0f); // below 2^-126
    EXPECT_NEAR (fast::pow (0.5f, 1.6f), 0.329876978f, 1.0e-6f);
}

} // namespace
} // namespace tulvex::dsp
