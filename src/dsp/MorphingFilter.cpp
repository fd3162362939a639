#include "dsp/MorphingFilter.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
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

    for (int j = 0; j < count; ++j)
    {
        // The CV is not clamped; a NaN cutoff fails both tests below and sits at the limit.
        const float f = std::exp2 (cv[j] / 1.2f) * settings.cutoff;
        const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
        const auto coefficients = TrapezoidalSvf::Coefficients::make (std::tan (fc * piF / sr), damping);

        // A non-finite sample (never from a cable) would stick in the integrators: read it as 0.
        const float x = guardInput (in[j], unclamped) * 0.2f;
        const auto [band, low] = filter.process (x, coefficients);

        const float y = towardHighpass ? band + (x - damping * band - low - band) * blend : low + (band - low) * blend;

        const float e = std::tanh (y * gain * 1.4f);
        out[j] = 5.0f * e;
        peak = std::max (peak, std::abs (e));
    }

    return peak;
}

} // namespace tulvex::dsp
