#include "dsp/FrequencyShifter.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

void FrequencyShifter::reset() noexcept
{
    chainI.fill ({});
    chainQ.fill ({});
    previousInput = 0.0f;
    phase = 0.0f;
}

float FrequencyShifter::process (const float* in, const float* cv, float* up, float* down, float* ring, int count,
                                 float shiftHz, float wet, double sampleRate) noexcept
{
    // Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
    // non-finite cable sums, this keeps a direct NaN out of the chains and the phase).
    constexpr float noClamp = std::numeric_limits<float>::max();

    const float dry = 1.0f - wet;
    const auto inc = (float) (1.0 / sampleRate);
    float peak = 0.0f;

    for (int j = 0; j < count; ++j)
    {
        const float volts = guardInput (in[j], noClamp);
        const float x = volts * 0.2f;

        float i = previousInput;
        previousInput = x;
        float q = x;
        for (size_t k = 0; k < (size_t) sectionsPerChain; ++k)
        {
            i = chainI[k].process (i, coefficientsI[k]);
            q = chainQ[k].process (q, coefficientsQ[k]);
        }

        // 1.2 V per octave, the CV itself unclamped; the product held to 0..5000 Hz.
        const float f = std::clamp (std::exp2 (guardInput (cv[j], noClamp) / 1.2f) * shiftHz, 0.0f, 5000.0f);
        advanceRatePhase (phase, f * inc);
        const float theta = phase * twoPiF;
        const float s = std::sin (theta);
        const float c = std::cos (theta);

        const float shiftedUp = c * i - s * q;
        const float shiftedDown = s * q + c * i;

        up[j] = shiftedUp * 5.0f * wet + dry * volts;
        down[j] = shiftedDown * 5.0f * wet + dry * volts;
        ring[j] = s * x * 5.0f;

        peak = std::max (peak, std::abs (shiftedUp));
    }

    return peak;
}

} // namespace tulvex::dsp
