#include "dsp/DcBlocker.h"
#include <cmath>

namespace tulvex
{

void DcBlocker::reset (double sampleRate) noexcept
{
    constexpr double pi = 3.141592653589793238;

    xPrev = 0.0f;
    yPrev = 0.0f;
    // The quotient in double, the exponential in single precision.
    coef = std::exp (static_cast<float> (-8.0 * pi / sampleRate));
}

} // namespace tulvex
