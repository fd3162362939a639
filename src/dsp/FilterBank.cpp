#include "dsp/FilterBank.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/OnePole.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

void FilterBank::prepare (double sampleRate) noexcept
{
    for (size_t j = 0; j < bands.size(); ++j)
    {
        bands[j].carrier.reset();
        bands[j].modulator.reset();
        bands[j].envelope = 0.0f;
        bands[j].centre = bandCentres[j];
    }

    attack = smoothingCoefficient (0.008, sampleRate);
    release = smoothingCoefficient (0.12, sampleRate);
}

void FilterBank::process (const float* in, const float* mod, const float* tiltCv, float* odd, float* even, float* all,
                          int count, const Settings& settings, double sampleRate,
                          std::array<float, numBands>& peaks) noexcept
{
    constexpr float quietLevel = 1.0e-6f;
    constexpr float unclamped = std::numeric_limits<float>::max();

    peaks.fill (0.0f);

    const auto srf = (float) sampleRate;
    const float resp = settings.response * 0.1f; // 0 equaliser .. 1 vocoder
    const float gain = settings.level * 0.1f;

    // Silent inputs and rung-out filters: skip all work. The modulator filters are not counted.
    const auto isQuiet = [] (float v) { return std::abs (v) < quietLevel; };

    if (std::all_of (in, in + count, isQuiet) && std::all_of (mod, mod + count, isQuiet))
    {
        float energy = 0.0f;
        for (const auto& band : bands)
            energy += std::abs (band.carrier.ic1) + std::abs (band.carrier.ic2) + band.envelope;

        if (energy < quietLevel)
        {
            for (auto* buffer : { odd, even, all })
                std::fill_n (buffer, count, 0.0f);
            return;
        }
    }

    const float damping = 1.0f / (settings.q * 0.9f + 1.0f); // 1 / Q, Q = 1..10
    const float cutoffLimit = 0.45f * srf;                   // Hz

    std::array<TrapezoidalSvf::Coefficients, numBands> coefficients;
    std::array<float, numBands> levels;    // band knobs, 0..1
    std::array<float, numBands> tiltSlope; // -0.5 at band 1 .. +0.5 at band 16

    for (int j0 = 0; j0 < numBands; ++j0)
    {
        const auto j = (size_t) j0;
        const float centre = bands[j].centre;
        const float fc = centre < 20.0f ? 20.0f : std::min (cutoffLimit, centre);
        coefficients[j] = TrapezoidalSvf::Coefficients::make (std::tan (fc * piF / srf), damping);
        levels[j] = settings.bandLevels[j] * 0.1f;
        tiltSlope[j] = (float) j0 / 15.0f - 0.5f;
    }

    const float tiltBase = (settings.tilt - 5.0f) * 0.2f;

    for (int i = 0; i < count; ++i)
    {
        // No clamp on these reads; a non-finite sample (never from a cable) reads as 0.
        const float x = guardInput (in[i], unclamped) * 0.2f;
        const float v = guardInput (mod[i], unclamped) * 0.2f;
        const float w = std::clamp (guardInput (tiltCv[i], unclamped) * 0.1f + tiltBase, -1.0f, 1.0f);

        float oddSum = 0.0f;
        float evenSum = 0.0f;

        for (size_t j = 0; j < (size_t) numBands; ++j)
        {
            auto& band = bands[j];
            const float b = band.carrier.process (x, coefficients[j]).band * damping;
            const float e = std::abs (band.modulator.process (v, coefficients[j]).band * damping);

            onePoleStep (band.envelope, e, e > band.envelope ? attack : release);

            const float follow = std::min (band.envelope * 4.0f, 1.0f);
            float bandGain = (follow * resp + levels[j] * (1.0f - resp)) * (tiltSlope[j] * w * 1.8f + 1.0f);
            bandGain = std::max (bandGain, 0.0f);

            const float s = b * bandGain;
            (j % 2 == 0 ? oddSum : evenSum) += s; // band j + 1
            peaks[j] = std::max (peaks[j], std::abs (s));
        }

        const float oddT = fast::tanh (oddSum * gain * 1.5f);
        const float evenT = fast::tanh (evenSum * gain * 1.5f);
        odd[i] = 5.0f * oddT;
        even[i] = 5.0f * evenT;
        all[i] = (evenT + oddT) * 0.5f * 5.0f;
    }
}

} // namespace tulvex::dsp
