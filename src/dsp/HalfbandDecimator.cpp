#include "dsp/HalfbandDecimator.h"

namespace tulvex
{

namespace
{
// First-order allpass in z^-2 at the oversampled rate: y = a (x - yPrev) + xPrev.
inline float allpass (float x, float a, float& xPrev, float& yPrev) noexcept
{
    const float y = a * (x - yPrev) + xPrev;
    xPrev = x;
    yPrev = y;
    return y;
}
} // namespace

void HalfbandDecimator::reset() noexcept
{
    coefA1 = a1;
    coefA2 = a2;
    coefB1 = b1;
    coefB2 = b2;
    xA1 = yA1 = xA2 = yA2 = 0.0f;
    xB1 = yB1 = xB2 = yB2 = 0.0f;
    delayB = 0.0f;
}

float HalfbandDecimator::process (float x0, float x1) noexcept
{
    const float yA = allpass (allpass (x0, coefA1, xA1, yA1), coefA2, xA2, yA2);
    const float yB = allpass (allpass (x1, coefB1, xB1, yB1), coefB2, xB2, yB2);

    // The later sample's branch reaches the output one output sample late.
    const float y = (yA + delayB) * 0.5f;
    delayB = yB;
    return y;
}

} // namespace tulvex
