#include "dsp/MorphingFilter.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

float MorphingFilter::process (TrapezoidalSvf& filter, const float* in, const float* cv, float* out, int count,
                               const Settings& settings, double sampleRate) noexcept
{
    constexpr float unclamped = std::numeric_limits<float>::max();

    const auto sr = (float) sampleRate;
    const float cutoffLimit = 0.45f * sr; // Hz
    const float gain = settings.level * 0.1f;

    const float resonance = std::pow (16.0f, settings.q * 0.1f); // Q, 1..16
    const float damping = 1.0f / (resonance * 0.5f);             // R, 2..0.125
    const bool towardHighpass = settings.morph >= 5.0f;
    const float blend = towardHighpass ? (settings.morph - 5.0f) * 0.2f : settings.morph * 0.2f;
    float peak = 0.0f;
    float lastCv = std::numeric_limits<float>::quiet_NaN(); // the CV the coefficients are for
    TrapezoidalSvf::Coefficients coefficients {};

    for (int j = 0; j < count; ++j)
    {
        // The CV is not clamped; a NaN cutoff fails both tests below and sits at the limit.
        // Recomputed only when the CV moves; a NaN CV never equals the last one.
        if (! (cv[j] == lastCv))
        {
            const float f = fast::exp2 (cv[j] / 1.2f) * settings.cutoff;
            const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
            coefficients = TrapezoidalSvf::Coefficients::make (fast::tanPrewarp (fc * piF / sr), damping);
            lastCv = cv[j];
        }

        // A non-finite sample (never from a cable) would stick in the integrators: read it as 0.
        const float x = guardInput (in[j], unclamped) * 0.2f;
        const auto [band, low] = filter.process (x, coefficients);

        const float y = towardHighpass ? band + (x - damping * band - low - band) * blend : low + (band - low) * blend;

        const float e = fast::tanh (y * gain * 1.4f);
        out[j] = 5.0f * e;
        peak = std::max (peak, std::abs (e));
    }

    return peak;
}

} // namespace tulvex::dsp
