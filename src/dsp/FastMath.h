#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Fast single-precision approximations for the audio path: branch-free polynomials that the
// compiler can inline and vectorise (SSE2 is enough), in place of the library calls that cost
// tens of nanoseconds each. Each states its domain and its error bound against the exact
// function; tests/dsp/FastMathTest.cpp measures both over the whole domain. Outside the domain a
// result is finite for finite input but not accurate, unless stated. Any thread; no state.
namespace tulvex::dsp::fast
{

namespace detail
{
// 1.5 * 2^23: adding and subtracting it rounds a float below 2^22 in magnitude to the nearest
// integer (ties to even) in the default rounding mode, without a library call.
constexpr float roundingMagic = 12582912.0f;

inline float roundToInteger (float x) noexcept
{
    return (x + roundingMagic) - roundingMagic;
}

inline int32_t bitsOf (float x) noexcept
{
    int32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return bits;
}

inline float floatOf (int32_t bits) noexcept
{
    float x;
    std::memcpy (&x, &bits, sizeof x);
    return x;
}

// condition ? whenTrue : whenFalse through a bit mask (see fast::select).
inline float selectBits (bool condition, float whenTrue, float whenFalse) noexcept
{
    const int32_t mask = -(int32_t) condition;
    return floatOf ((bitsOf (whenTrue) & mask) | (bitsOf (whenFalse) & ~mask));
}

// x clamped to lo..hi; NaN reads as lo, so no NaN reaches an integer conversion. The results of
// std::min (std::max (lo, x), hi), chosen by bit masks so that loops calling it vectorise.
inline float clampTo (float x, float lo, float hi) noexcept
{
    const float low = selectBits (lo < x, x, lo);
    return selectBits (hi < low, hi, low);
}

// 2^f - 1 for |f| <= 0.5: the Taylor series of e^(f ln 2) to degree 7 (truncation below 6e-9),
// without the constant term so it keeps its relative precision near 0. Evaluated in pairs
// (Estrin's scheme), which halves the chain of dependent operations against nested products.
inline float exp2MinusOneReduced (float f) noexcept
{
    constexpr float c1 = 0.693147182f, c2 = 0.240226507f, c3 = 0.0555041087f, c4 = 0.00961812911f, c5 = 0.00133335581f,
                    c6 = 0.000154035304f, c7 = 1.52527338e-5f;
    const float f2 = f * f;
    const float f4 = f2 * f2;
    return f * ((c1 + c2 * f) + f2 * (c3 + c4 * f) + f4 * ((c5 + c6 * f) + f2 * c7));
}

// 2^n for an integer-valued n in -126..127, built from its exponent bits.
inline float powerOfTwo (float n) noexcept
{
    return floatOf ((int32_t) (n + 127.0f) << 23);
}

// sin (2 pi q) for |q| <= 0.25: the odd Taylor series of sin to degree 11 in x = 2 pi q
// (truncation below 6e-8 at |x| = pi / 2).
inline float sinQuarter (float q) noexcept
{
    constexpr float twoPi = 6.28318531f;
    const float x = twoPi * q;
    const float x2 = x * x;
    const float x4 = x2 * x2;
    constexpr float s3 = -1.0f / 6.0f, s5 = 1.0f / 120.0f, s7 = -1.0f / 5040.0f, s9 = 1.0f / 362880.0f,
                    s11 = -1.0f / 39916800.0f;
    return x + (x * x2) * ((s3 + s5 * x2) + x4 * ((s7 + s9 * x2) + x4 * s11));
}
} // namespace detail

// condition ? whenTrue : whenFalse as a bit mask instead of a branch. The compiler turns a
// float ?: into a branch when the arms hold arithmetic that may raise a floating-point
// exception, which stops a loop from vectorising; this keeps such loops branch-free. Exact.
inline float select (bool condition, float whenTrue, float whenFalse) noexcept
{
    return detail::selectBits (condition, whenTrue, whenFalse);
}

// x, or 0 when x is NaN or infinite: the input guard's rule as a bit mask instead of a branch,
// so loops that use it vectorise. Exact.
inline float finiteOrZero (float x) noexcept
{
    const int32_t bits = detail::bitsOf (x);
    constexpr int32_t exponentBits = 0x7f800000;
    const int32_t keep = -(int32_t) ((bits & exponentBits) != exponentBits);
    return detail::floatOf (bits & keep);
}

// 2^x. Domain: -126 <= x <= 126 (clamped to it, so any x, NaN too, gives a finite result).
// Relative error below 5e-7 (a pitch error below 1e-3 cent, a cutoff error below 1e-4 %).
inline float exp2 (float x) noexcept
{
    x = detail::clampTo (x, -126.0f, 126.0f);
    const float n = detail::roundToInteger (x);
    return detail::powerOfTwo (n) * (1.0f + detail::exp2MinusOneReduced (x - n));
}

namespace detail
{
// Near-minimax coefficients of 2^x on -2..2, degree 8 (relative error below 7.5e-7 before
// rounding).
constexpr float exp2TwoOctavesCoefficients[9] = { 1.0f,           0.693146228f,   0.240226441f,
                                                  0.0555072803f,  0.00961834756f, 0.00133051138f,
                                                  0.00015383927f, 1.61931452e-5f, 1.3864482e-6f };

// c[0] + c[1] x + ... + c[8] x^8, in pairs (Estrin's scheme) for a short chain of dependent
// operations.
inline float polynomial8 (const float* c, float x) noexcept
{
    const float x2 = x * x;
    const float x4 = x2 * x2;
    return ((c[0] + c[1] * x) + x2 * (c[2] + c[3] * x))
           + x4 * (((c[4] + c[5] * x) + x2 * (c[6] + c[7] * x)) + x4 * c[8]);
}
} // namespace detail

// 2^x for |x| <= 2 (a pitch moved by up to two octaves either way): one polynomial with no range
// reduction, so the chain of dependent operations is about half as long as exp2's, for feedback
// loops where that chain sets the speed. Relative error below 1.5e-6 (a pitch error below 3e-3
// cent); finite but inaccurate outside the domain.
inline float exp2TwoOctaves (float x) noexcept
{
    return detail::polynomial8 (detail::exp2TwoOctavesCoefficients, x);
}

// gain * 2^(scale x) for |scale x| <= 2 as a polynomial in x: exp2TwoOctaves with both factors
// folded into its coefficients, for a loop that evaluates it for several x with one gain and
// scale (two multiplications fewer on its chain). Relative error below 2e-6.
class ScaledExp2TwoOctaves
{
public:
    ScaledExp2TwoOctaves (float gain, float scale) noexcept
    {
        float power = gain;
        for (int k = 0; k < 9; ++k)
        {
            coefficients[k] = detail::exp2TwoOctavesCoefficients[k] * power;
            power *= scale;
        }
    }

    float operator() (float x) const noexcept { return detail::polynomial8 (coefficients, x); }

private:
    float coefficients[9];
};

// e^x - 1, precise relative to the result, so that 1 + it rounds as e^x would: for a factor
// close to 1 applied again and again (a decay per sample). Domain: |x| <= 0.34. Relative error
// below 2.5e-7.
inline float expMinusOne (float x) noexcept
{
    constexpr float log2e = 1.44269504f;
    return detail::exp2MinusOneReduced (x * log2e);
}

// sin (2 pi p) for a phase p in cycles. Domain: |p| <= 2^20 (the reduction subtracts the nearest
// whole cycle exactly). Absolute error below 3e-7.
inline float sin2Pi (float p) noexcept
{
    const float r = p - detail::roundToInteger (p); // -0.5..0.5, exact
    // Mirror the outer quarters onto the inner ones: sin (2 pi r) = sin (2 pi (+-0.5 - r)). As a
    // product with a 0-or-1 mask, with no branch to mispredict on jumping arguments; every
    // step is exact.
    const auto outer = (float) (std::fabs (r) > 0.25f);
    const float q = r + outer * (std::copysign (0.5f, r) - 2.0f * r);
    return detail::sinQuarter (q);
}

// cos (2 pi p) for a phase p in cycles. Domain: |p| <= 2^20. Absolute error below 3e-7 plus 2 pi
// times the rounding of p + 0.25 (together below 7e-7 for |p| <= 1).
inline float cos2Pi (float p) noexcept
{
    return sin2Pi (p + 0.25f);
}

// sin (x), x in radians. Domain: |x| <= 2^20. Absolute error below 3e-7 + 1e-7 |x| (the second
// term is the rounding of x / 2 pi).
inline float sin (float x) noexcept
{
    constexpr float inverseTwoPi = 0.159154943f;
    return sin2Pi (x * inverseTwoPi);
}

// 1 / sqrt (x). Domain: 1e-30 <= x <= 1e30. Relative error below 2e-7. The exponent-halving
// first guess (relative error below 3.5 %) refined by three Newton steps, each of which about
// squares the error; no library call, so loops that use it vectorise.
inline float inverseSqrt (float x) noexcept
{
    float y = detail::floatOf (0x5f3759df - (detail::bitsOf (x) >> 1));
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

// tan (x), x in radians, for filter prewarping. Domain: 0 <= x <= 1.5 (a cutoff up to 0.477 of
// the sample rate). Relative error below 1e-6, so the cutoff it gives is within 1e-4 %.
inline float tanPrewarp (float x) noexcept
{
    constexpr float inverseTwoPi = 0.159154943f;
    const float q = x * inverseTwoPi; // 0..0.239 cycles
    const float s = detail::sinQuarter (q);
    const float c = detail::sinQuarter (0.25f - q); // exact for q in 0..0.25
    return s / c;
}

// tan (x) / (1 + tan (x)), x in radians: the gain G / (1 + G) of a zero-delay one-pole with the
// prewarped G = tan (x), as sin / (sin + cos) with one division. Domain: 0 <= x <= 1.5. Relative
// error below 1e-6.
inline float prewarpedOnePoleGain (float x) noexcept
{
    constexpr float inverseTwoPi = 0.159154943f;
    const float q = x * inverseTwoPi;
    const float s = detail::sinQuarter (q);
    return s / (s + detail::sinQuarter (0.25f - q));
}

// tanh (x). Domain: every float (saturates to +-1 beyond |x| = 9; NaN gives 0). Absolute error
// below 2e-7 and relative error below 1e-6 everywhere; exactly odd.
inline float tanh (float x) noexcept
{
    constexpr float twoLog2e = 2.88539008f; // 2 / ln 2: 2^(a * twoLog2e) = e^(2a)
    const float y = detail::clampTo (std::fabs (x), 0.0f, 9.0f) * twoLog2e;
    const float n = detail::roundToInteger (y);
    const float scale = detail::powerOfTwo (n);
    // e^(2a) - 1, kept precise near 0 where n is 0.
    const float em1 = (scale - 1.0f) + scale * detail::exp2MinusOneReduced (y - n);
    return std::copysign (em1 / (em1 + 2.0f), x);
}

// log2 (x) for a positive normal x (2^-126 <= x <= 2^127): the exponent bits, plus the
// mantissa m moved into [sqrt 0.5, sqrt 2) through the odd series of ln ((1 + t) / (1 - t)) in
// t = (m - 1) / (m + 1) to degree 9 (truncation below 1e-9). Absolute error below 2e-7 plus the
// rounding of the sum, 6e-8 |log2 x|. Other x give a finite but meaningless result.
inline float log2 (float x) noexcept
{
    // Unsigned arithmetic on the bits, so no input overflows; the shift is arithmetic.
    constexpr uint32_t sqrtHalfBits = 0x3f3504f3; // the bits of sqrt (0.5)
    const auto bits = (uint32_t) detail::bitsOf (x);
    const int32_t exponent = (int32_t) (bits - sqrtHalfBits) >> 23;                   // floor (log2 (x / sqrt 0.5))
    const float m = detail::floatOf ((int32_t) (bits - ((uint32_t) exponent << 23))); // sqrt 0.5 .. sqrt 2

    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    constexpr float c1 = 2.88539008f, c3 = 0.961796694f, c5 = 0.577078016f, c7 = 0.412198583f, c9 = 0.320598898f;
    const float t4 = t2 * t2;
    return (float) exponent + t * ((c1 + c3 * t2) + t4 * ((c5 + c7 * t2) + t4 * c9));
}

// x^y for x >= 0 and y > 0, as 2^(y log2 x). x = 0, and x so small that x^y is below 2^-126,
// give 0. Relative error below 5e-7 + 1.5e-7 |y log2 x| against the exact power (below 2e-6
// where the result is above 2^-12 and |y| <= 4).
inline float pow (float x, float y) noexcept
{
    const float exponent = y * log2 (std::max (x, 1.17549435e-38f));
    return exponent < -126.0f ? 0.0f : exp2 (exponent);
}

} // namespace tulvex::dsp::fast
