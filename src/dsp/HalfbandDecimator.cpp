/*
 * Reset loads the four allpass coefficients and clears every branch's state and the delay.
 */
#include "dsp/HalfbandDecimator.h"

namespace tulvex
{

void HalfbandDecimator::reset() noexcept
{
    coefA1 = a1;
    coefA2 = a2;
    coefB1 = b1;
    coefB2 = b2;
    xA1 = yA1 = xA2 = yA2 = 0.0f;
    xB1 = yB1 = xB2 = yB2 = 0.0f;
    // Otherwise the first output after reset would mix in a stale late-branch value.
    delayB = 0.0f;
}

} // namespace tulvex
