#include "dsp/LowPassGate.h"

#include "dsp/Constants.h"
#include "dsp/OnePole.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

LowPassGate::Coefficients LowPassGate::Coefficients::make (double sampleRate) noexcept
{
    Coefficients c;
    c.stage1Rise = smoothingCoefficient (0.0015, sampleRate);
    c.stage1Fall = smoothingCoefficient (0.045, sampleRate);
    c.stage2Rise = smoothingCoefficient (0.005, sampleRate);
    c.stage2Fall = smoothingCoefficient (0.18, sampleRate);
    return c;
}

float LowPassGate::process (Channel& state, const Coefficients& k, const float* in, const float* cv, float* out,
                            int count, float knob, int mode, double sampleRate) noexcept
{
    const auto sr = (float) sampleRate;
    const auto cutoffLimit = (float) (0.45 * sampleRate); // Hz
    const float piOverSr = piF / sr;
    float d = 0.0f;
    float lastD = -1.0f; // the d that G was computed for: a settled gate skips the maths
    float G = 0.0f;

    for (int j = 0; j < count; ++j)
    {
        // Only the sum is clamped, not the CV; a NaN CV (never from a cable) counts as 0 V.
        const float cvVolts = cv[j];
        const float u = std::clamp ((std::isnan (cvVolts) ? 0.0f : cvVolts * 0.1f) + knob, 0.0f, 1.0f);

        // Each stage closes more slowly the darker it already is: fall x2.0 open .. x0.3 closed.
        const float rate1 = u > state.stage1 ? k.stage1Rise : (state.stage1 * 1.7f + 0.3f) * k.stage1Fall;
        onePoleStep (state.stage1, u, rate1);

        const float rate2 = state.stage1 > state.stage2 ? k.stage2Rise : (state.stage2 * 1.7f + 0.3f) * k.stage2Fall;
        onePoleStep (state.stage2, state.stage1, rate2);

        d = 0.35f * state.stage2 + 0.65f * state.stage1;

        // Volts, unscaled. A non-finite sample (never from a cable) would stick in the filter
        // state for good, so it reads as 0 V.
        const float x = std::isfinite (in[j]) ? in[j] : 0.0f;
        float y;

        if (mode == gate)
        {
            y = x * d * d;
        }
        else
        {
            // 18 Hz closed, about 11.3 kHz open; two zero-delay one-pole lowpasses in series.
            if (d != lastD)
            {
                const float fc = std::min (18.0f * fast::exp2 (9.3f * d), cutoffLimit);
                const float g = fast::tanPrewarp (fc * piOverSr);
                G = g / (1.0f + g);
                lastD = d;
            }

            const float y1 = zdfLowpassStep (state.z1, x, G);
            const float y2 = zdfLowpassStep (state.z2, y1, G);

            y = mode == filter ? y2 : y2 * std::pow (d, 1.6f);
        }

        out[j] = 6.0f * fast::tanh (y * 0.16666667f);
    }

    return d;
}

} // namespace tulvex::dsp
