/*
 * Runs the sixteen-band bank block by block: prepare clears every band's carrier and modulator
 * filters and envelope and sets the follower coefficients that process later reads. process
 * returns exact zeros when both inputs and the carrier states and envelopes are quiet. Otherwise
 * it works out per-band coefficients, knob levels and tilt slopes, copies band states into flat
 * arrays, and steps all bands per sample in 64-sample chunks. It writes the states back at the
 * end. Each band's gain blends its knob with its modulator envelope by the response, shaped by the
 * tilt.
 */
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

namespace
{
// Samples per pass of the per-sample loops.
constexpr int chunk = 64;
} // namespace

void FilterBank::prepare (double sampleRate) noexcept
{
    for (size_t j = 0; j < bands.size(); ++j)
    {
        bands[j].carrier.reset();
        bands[j].modulator.reset();
        bands[j].envelope = 0.0f;
        bands[j].centre = bandCentres[j];
    }

    // Attack and release per-sample coefficients for 8 ms and 120 ms; process copies them into
    // locals before its loops.
    attack = smoothingCoefficient (0.008, sampleRate);
    release = smoothingCoefficient (0.12, sampleRate);
}

void FilterBank::process (const float* in, const float* mod, const float* tiltCv, float* odd, float* even, float* all,
                          int count, const Settings& settings, double sampleRate,
                          std::array<float, numBands>& peaks) noexcept
{
    constexpr float quietLevel = 1.0e-6f;

    // Cleared first, so the quiet early return below also reports every band's peak as 0.
    peaks.fill (0.0f);

    const auto srf = (float) sampleRate;
    // Knob 0..10 becomes 0..1. Response 5 gives 0.5, so each band's gain is half its knob level
    // and half its follower.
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

    // Knob 5 gives 1 / 5.5, about 0.18. The same factor scales both band outputs below, so raising
    // Q narrows the band without raising its peak.
    const float damping = 1.0f / (settings.q * 0.9f + 1.0f); // 1 / Q, Q = 1..10
    const float cutoffLimit = 0.45f * srf;                   // Hz

    std::array<TrapezoidalSvf::Coefficients, numBands> coefficients;
    std::array<float, numBands> levels;    // band knobs, 0..1
    std::array<float, numBands> tiltSlope; // -0.5 at band 1 .. +0.5 at band 16

    for (int j0 = 0; j0 < numBands; ++j0)
    {
        const auto j = (size_t) j0;
        const float centre = bands[j].centre;
        // Clamping to 0.45 of the rate keeps tan's argument at or below 0.45 pi, short of its
        // pole. At 22050 Hz band 16 (11 kHz) is held at 9922.5 Hz.
        const float fc = centre < 20.0f ? 20.0f : std::min (cutoffLimit, centre);
        coefficients[j] = TrapezoidalSvf::Coefficients::make (std::tan (fc * piF / srf), damping);
        levels[j] = settings.bandLevels[j] * 0.1f;
        tiltSlope[j] = (float) j0 / 15.0f - 0.5f;
    }

    // Tilt knob 0 gives -1, 5 gives 0 and 10 gives +1. Per sample the CV adds a tenth of its
    // volts, and the sum is clamped to -1..1.
    const float tiltBase = (settings.tilt - 5.0f) * 0.2f;

    // The bands' states and coefficients as arrays, so the compiler steps all sixteen bands of a
    // sample together; the arithmetic is the filter's and the follower's own, term for term.
    std::array<float, numBands> c1, c2, m1, m2, envelopes, a1, a2, a3;
    for (size_t j = 0; j < (size_t) numBands; ++j)
    {
        c1[j] = bands[j].carrier.ic1;
        c2[j] = bands[j].carrier.ic2;
        m1[j] = bands[j].modulator.ic1;
        m2[j] = bands[j].modulator.ic2;
        envelopes[j] = bands[j].envelope;
        a1[j] = coefficients[j].a1;
        a2[j] = coefficients[j].a2;
        a3[j] = coefficients[j].a3;
    }

    const float attackCoefficient = attack;
    const float releaseCoefficient = release;

    for (int start = 0; start < count; start += chunk)
    {
        const int n = std::min (chunk, count - start);

        // No clamp on these reads; a non-finite sample (never from a cable) reads as 0.
        std::array<float, chunk> carrierIn, modulatorIn, tilts;
        for (int i = 0; i < n; ++i)
        {
            // 5 V becomes 1.0 inside the filters.
            carrierIn[(size_t) i] = fast::finiteOrZero (in[start + i]) * 0.2f;
            modulatorIn[(size_t) i] = fast::finiteOrZero (mod[start + i]) * 0.2f;
            tilts[(size_t) i] = fast::finiteOrZero (tiltCv[start + i]) * 0.1f + tiltBase;
        }

        std::array<float, chunk> oddSums, evenSums;

        for (int i = 0; i < n; ++i)
        {
            const float x = carrierIn[(size_t) i];
            const float v = modulatorIn[(size_t) i];
            const float w = std::clamp (tilts[(size_t) i], -1.0f, 1.0f);

            std::array<float, numBands> contributions;

            for (size_t j = 0; j < (size_t) numBands; ++j)
            {
                const float carrierBand = a1[j] * c1[j] + a2[j] * (x - c2[j]);
                const float carrierLow = c2[j] + a2[j] * c1[j] + a3[j] * (x - c2[j]);
                c1[j] = 2.0f * carrierBand - c1[j];
                c2[j] = 2.0f * carrierLow - c2[j];

                const float modulatorBand = a1[j] * m1[j] + a2[j] * (v - m2[j]);
                const float modulatorLow = m2[j] + a2[j] * m1[j] + a3[j] * (v - m2[j]);
                m1[j] = 2.0f * modulatorBand - m1[j];
                m2[j] = 2.0f * modulatorLow - m2[j];

                const float b = carrierBand * damping;
                const float e = std::abs (modulatorBand * damping);
                // Attack coefficient while the band level rises above the envelope, release while
                // it falls.
                const float rate = fast::select (e > envelopes[j], attackCoefficient, releaseCoefficient);
                envelopes[j] += (e - envelopes[j]) * rate;

                const float scaled = envelopes[j] * 4.0f;
                // The follower saturates once the envelope reaches 0.25 (0.25 × 4 = 1).
                const float follow = fast::select (1.0f < scaled, 1.0f, scaled);
                // With w = 1 the tilt factor runs from 0.1 at band 1 to 1.9 at band 16, since the
                // slope goes from -0.5 to +0.5 and is multiplied by 1.8.
                const float bandGain = (follow * resp + levels[j] * (1.0f - resp)) * (tiltSlope[j] * w * 1.8f + 1.0f);
                // A negative gain, possible only from knobs outside their range, mutes the band
                // rather than inverting it.
                const float s = b * fast::select (bandGain < 0.0f, 0.0f, bandGain);
                contributions[j] = s;
                const float size = std::abs (s);
                peaks[j] = fast::select (peaks[j] < size, size, peaks[j]);
            }

            // Bands 1, 3, .. 15 and 2, 4, .. 16, summed as a tree of four-band groups (a short chain
            // of additions rather than one of eight).
            std::array<float, 4> groups;
            for (size_t q = 0; q < 4; ++q)
                groups[q] = (contributions[q] + contributions[q + 4]) + (contributions[q + 8] + contributions[q + 12]);
            oddSums[(size_t) i] = groups[0] + groups[2];
            evenSums[(size_t) i] = groups[1] + groups[3];
        }

        for (int i = 0; i < n; ++i)
        {
            // Level 7 gives 0.7 × 1.5 = 1.05 drive. tanh bounds each sum to ±1, which is then
            // scaled to ±5 V.
            const float oddT = fast::tanh (oddSums[(size_t) i] * gain * 1.5f);
            const float evenT = fast::tanh (evenSums[(size_t) i] * gain * 1.5f);
            odd[start + i] = 5.0f * oddT;
            even[start + i] = 5.0f * evenT;
            all[start + i] = (evenT + oddT) * 0.5f * 5.0f;
        }
    }

    // States go back into the bands so the next block continues the filters and followers without
    // a jump.
    for (size_t j = 0; j < (size_t) numBands; ++j)
    {
        bands[j].carrier.ic1 = c1[j];
        bands[j].carrier.ic2 = c2[j];
        bands[j].modulator.ic1 = m1[j];
        bands[j].modulator.ic2 = m2[j];
        bands[j].envelope = envelopes[j];
    }
}

} // namespace tulvex::dsp
