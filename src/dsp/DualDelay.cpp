#include "dsp/DualDelay.h"

#include "dsp/BlockChecks.h"
#include "dsp/CableBlocks.h"
#include "dsp/CpuFeatures.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include "dsp/MusicTables.h"
#include "dsp/OnePole.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tulvex::dsp
{

namespace
{
constexpr int maxStretch = 64;

// The taps of delays[j] samples for j < n, as CubicDelayLine::tapFor splits them (with a
// truncation in place of its floor, so the loop needs no library call).
void splitTaps (const CubicDelayLine& line, const double* delays, int* back, float* f, int n) noexcept
{
    const auto longest = (double) (line.mask + 1 - 6);
    for (int j = 0; j < n; ++j)
    {
        double d = delays[j] > longest ? longest : delays[j];
        if (! (d >= 2.0))
            d = 2.0;
        const auto whole = (double) (int) d; // d >= 2, so truncation is floor
        const auto part = (float) (d - whole);
        back[j] = (int) whole + (part > 0.0f ? 1 : 0);
        f[j] = part > 0.0f ? 1.0f - part : 0.0f;
    }
}

// out[j] for from <= j < n: the four samples around each tap gathered one by one.
void readTapsScalar (const CubicDelayLine& line, const int* back, const float* f, float* out, int from, int n) noexcept
{
    for (int j = from; j < n; ++j)
        out[j] = line.read ({ back[j], f[j] }, j);
}

#if defined(__SSE2__)
// Eight taps at a time: the four samples of each lane gathered, then CubicDelayLine::interpolate
// operation for operation (no fused multiply-adds), so every lane reads as the line would.
// Returns how many leading samples it read (a multiple of 8).
__attribute__ ((target ("avx2"))) int readTapsAvx2 (const CubicDelayLine& line, const int* back, const float* f,
                                                    float* out, int n) noexcept
{
    const float* ring = line.ring.data();
    const __m256i mask = _mm256_set1_epi32 (line.mask);
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 c2_5 = _mm256_set1_ps (2.5f), c2 = _mm256_set1_ps (2.0f), c1_5 = _mm256_set1_ps (1.5f),
                 half = _mm256_set1_ps (0.5f);

    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        const __m256i at = _mm256_add_epi32 (_mm256_set1_epi32 (line.writeIndex + j - 2), lanes);
        const __m256i firstIndex = _mm256_and_si256 (
            _mm256_sub_epi32 (at, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (back + j))), mask);
        const __m256i secondIndex = _mm256_and_si256 (_mm256_add_epi32 (firstIndex, one), mask);
        const __m256i thirdIndex = _mm256_and_si256 (_mm256_add_epi32 (secondIndex, one), mask);
        const __m256i fourthIndex = _mm256_and_si256 (_mm256_add_epi32 (thirdIndex, one), mask);
        const __m256 xm1 = _mm256_i32gather_ps (ring, firstIndex, 4);
        const __m256 x0 = _mm256_i32gather_ps (ring, secondIndex, 4);
        const __m256 x1 = _mm256_i32gather_ps (ring, thirdIndex, 4);
        const __m256 x2 = _mm256_i32gather_ps (ring, fourthIndex, 4);
        const __m256 fraction = _mm256_loadu_ps (f + j);

        const __m256 a =
            _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (xm1, _mm256_mul_ps (c2_5, x0)), _mm256_mul_ps (c2, x1)),
                           _mm256_mul_ps (half, x2));
        const __m256 b =
            _mm256_add_ps (_mm256_mul_ps (c1_5, _mm256_sub_ps (x0, x1)), _mm256_mul_ps (half, _mm256_sub_ps (x2, xm1)));
        const __m256 c = _mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (a, _mm256_mul_ps (b, fraction)), fraction),
                                        _mm256_mul_ps (half, _mm256_sub_ps (x1, xm1)));
        _mm256_storeu_ps (out + j, _mm256_add_ps (_mm256_mul_ps (c, fraction), x0));
    }
    return j;
}
#endif

#if defined(__SSE2__)
// splitTaps four delays to a vector, step for step: the same taps. Returns how many leading
// delays it split (a multiple of 4).
__attribute__ ((target ("avx2"))) int splitTapsAvx2 (const CubicDelayLine& line, const double* delays, int* back,
                                                     float* f, int n) noexcept
{
    const __m256d longest = _mm256_set1_pd ((double) (line.mask + 1 - 6));
    const __m256d shortest = _mm256_set1_pd (2.0);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        // minpd and maxpd give their second operand for NaN: the delay passes the first step
        // as NaN and leaves the second as 2, as the scalar comparisons do.
        const __m256d d = _mm256_max_pd (_mm256_min_pd (longest, _mm256_loadu_pd (delays + j)), shortest);
        const __m128i whole = _mm256_cvttpd_epi32 (d); // d >= 2, so truncation is floor
        const __m128 part = _mm256_cvtpd_ps (_mm256_sub_pd (d, _mm256_cvtepi32_pd (whole)));
        const __m128 above = _mm_cmpgt_ps (part, _mm_setzero_ps());
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (back + j), _mm_sub_epi32 (whole, _mm_castps_si128 (above)));
        _mm_storeu_ps (f + j, _mm_and_ps (above, _mm_sub_ps (_mm_set1_ps (1.0f), part)));
    }
    return j;
}
#endif

// out[j] = the line's read at delays[j] samples as it would be after j more writes, for j < n
// (n <= maxStretch, the reads touching nothing those writes would).
void readStretch (const CubicDelayLine& line, const double* delays, float* out, int n, bool wideVectors) noexcept
{
    int back[maxStretch];
    float f[maxStretch];
    int split = 0, done = 0;
#if defined(__SSE2__)
    const bool wide = wideVectors && cpuHasAvx2();
    if (wide)
        split = splitTapsAvx2 (line, delays, back, f, n);
#endif
    splitTaps (line, delays + split, back + split, f + split, n - split);
#if defined(__SSE2__)
    if (wide)
        done = readTapsAvx2 (line, back, f, out, n);
#endif
    readTapsScalar (line, back, f, out, done, n);
}

// The read delays in samples of one stretch, from the modulation phases and the glided times.
struct ModulatedDelays
{
    const float* phases;
    const double* timeA; // seconds
    const double* timeB;
    float depth; // seconds
    double sampleRate;
    double* delayA;
    double* delayB;
    int n;
};

// Quadrature modulation: sine on A, cosine on B; never closer than 2 ms to the write. The fast
// sine's 3e-7 error moves a read by under a nanosecond.
inline void modulateBody (const ModulatedDelays& d) noexcept
{
    for (int j = 0; j < d.n; ++j)
    {
        d.delayA[j] = std::max ((double) (fast::sin2Pi (d.phases[j]) * d.depth) + d.timeA[j], 0.002) * d.sampleRate;
        d.delayB[j] = std::max ((double) (fast::cos2Pi (d.phases[j]) * d.depth) + d.timeB[j], 0.002) * d.sampleRate;
    }
}

// Every write passes tanh, so the lines stay within +-1 even at feedback 1.1.
inline void saturateBody (float* wA, float* wB, int n) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        wA[j] = fast::tanh (wA[j]);
        wB[j] = fast::tanh (wB[j]);
    }
}

void modulate (const ModulatedDelays& d) noexcept
{
    modulateBody (d);
}

void saturate (float* wA, float* wB, int n) noexcept
{
    saturateBody (wA, wB, n);
}

#if defined(__SSE2__)
// The same loops compiled for AVX2, twice the samples to a vector and no fused multiply-adds:
// the same values.
__attribute__ ((target ("avx2"))) void modulateAvx2 (const ModulatedDelays& d) noexcept
{
    modulateBody (d);
}

__attribute__ ((target ("avx2"))) void saturateAvx2 (float* wA, float* wB, int n) noexcept
{
    saturateBody (wA, wB, n);
}
#endif

// Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
// non-finite cable sums, this keeps a direct NaN from poisoning the lines or the glide).
constexpr float noClamp = std::numeric_limits<float>::max();

// A choice index: truncated, clamped to 0..last (NaN gives 0).
int divisionIndex (float value) noexcept
{
    if (! (value >= 0.0f))
        return 0;
    return std::min ((int) std::min (value, 1000.0f), numNoteDivisions - 1);
}
} // namespace

void DualDelay::prepare (double sampleRate, float timeA, float timeB)
{
    sizeLines (sampleRate);
    reset (sampleRate, timeA, timeB);
}

void DualDelay::sizeLines (double sampleRate)
{
    // 3 s of echo memory: 262144 samples at 44.1 and 48 kHz, 524288 at 96 kHz.
    const int minimumLength = 8 + (int) (3.0 * sampleRate);
    lineA.allocate (minimumLength);
    lineB.allocate (minimumLength);
    silentWrites = lineA.getLength(); // fresh lines hold nothing but zeros
}

void DualDelay::releaseLines()
{
    lineA.allocate (0);
    lineB.allocate (0);
    silentWrites = lineA.getLength();
}

void DualDelay::reset (double sampleRate, float timeA, float timeB)
{
    smoothedTimeA = timeA;
    smoothedTimeB = timeB;
    dampStateA = dcStateA = dampStateB = dcStateB = 0.0f;
    modPhase = 0.0f;

    glide = smoothingCoefficient (0.08, sampleRate);
}

float DualDelay::targetTime (bool sync, double followedBpm, float tempoKnob, float division, float knobSeconds) noexcept
{
    if (! sync)
        return knobSeconds;

    const float bpm = std::clamp (followedBpm > 1.0 ? (float) followedBpm : tempoKnob, 20.0f, 300.0f);
    return noteDivisions[(size_t) divisionIndex (division)].beats * 60.0f / bpm;
}

// Time CVs scale the time by 10 % per volt, unclamped: +10 V doubles it, -10 V hits 5 ms.
static float glideTarget (float cv, float target) noexcept
{
    return std::clamp ((guardInput (cv, noClamp) * 0.1f + 1.0f) * target, 0.005f, 2.6f);
}

void DualDelay::glideStretches (const float* cvA, const float* cvB, float targetA, float targetB, bool steadyA,
                                bool steadyB, double* outA, double* outB, int n) noexcept
{
    // A glide whose step no longer moves it stays where it is: the same step from the same value
    // rounds the same way every sample.
    const auto settled = [this, n] (double smoothed, const float* cv, float target, bool steady) {
        if (! steady || n <= 0)
            return false;
        const auto goal = (double) glideTarget (cv[0], target);
        return smoothed + (goal - smoothed) * glide == smoothed;
    };
    const bool settledA = settled (smoothedTimeA, cvA, targetA, steadyA);
    const bool settledB = settled (smoothedTimeB, cvB, targetB, steadyB);
    if (settledA)
        std::fill_n (outA, std::max (n, 0), smoothedTimeA);
    if (settledB)
        std::fill_n (outB, std::max (n, 0), smoothedTimeB);

    // Locals while the loops run (the stores to out could otherwise alias the glided times), and
    // both glides in one loop where both move, so their steps overlap instead of waiting in turn.
    double timeA = smoothedTimeA, timeB = smoothedTimeB;
    if (! settledA && ! settledB)
    {
        for (int j = 0; j < n; ++j)
        {
            timeA += ((double) glideTarget (cvA[j], targetA) - timeA) * glide;
            timeB += ((double) glideTarget (cvB[j], targetB) - timeB) * glide;
            outA[j] = timeA;
            outB[j] = timeB;
        }
    }
    else if (! settledA)
    {
        for (int j = 0; j < n; ++j)
        {
            timeA += ((double) glideTarget (cvA[j], targetA) - timeA) * glide;
            outA[j] = timeA;
        }
    }
    else if (! settledB)
    {
        for (int j = 0; j < n; ++j)
        {
            timeB += ((double) glideTarget (cvB[j], targetB) - timeB) * glide;
            outB[j] = timeB;
        }
    }
    smoothedTimeA = timeA;
    smoothedTimeB = timeB;
}

void DualDelay::process (const float* inA, const float* inB, const float* tcvA, const float* tcvB, float* outA,
                         float* outB, int m, const Settings& settings, double sampleRate, float& peakA,
                         float& peakB) noexcept
{
    const auto srf = (float) sampleRate;

    const bool pingPongOn = settings.pingPong;
    const float fb = settings.feedback;
    const float xfeed = settings.crossFeed;
    const float wet = settings.wet;
    const float depth = settings.modDepthMs * 0.001f; // seconds
    const float targetA = settings.targetA;
    const float targetB = settings.targetB;

    const float cD = lowpassCoefficient (settings.dampHz, srf);
    const float c55 = 1.0f - std::exp (-345.5752f / srf); // 55 Hz one-pole
    const float increment = settings.modRateHz * (float) (1.0 / sampleRate);

    // Running peaks in locals: stores to the outputs could otherwise alias them.
    float largestA = 0.0f, largestB = 0.0f;

    // The reads never come closer than 2 ms to the write, so over a stretch shorter than that every
    // read lands on samples written before the stretch began: the stretch's reads can all go
    // first, then its feedback and writes, each pass a loop of its own.
    const int stretch = std::clamp ((int) (0.002 * sampleRate) - 4, 1, maxStretch);

    float xA[maxStretch], xB[maxStretch], yA[maxStretch], yB[maxStretch], wA[maxStretch], wB[maxStretch];
    double dA[maxStretch], dB[maxStretch], sA[maxStretch], sB[maxStretch];
    float phases[maxStretch];

    // A steady time CV gives one target for the whole block.
    const bool steadyA = isSteadyBlock (tcvA, m);
    const bool steadyB = isSteadyBlock (tcvB, m);

    // Empty lines and feedback filters with silent inputs read, feed back and write exact zeros:
    // only the glides and the modulation phase move.
    const bool silentInput = isSilentBlock (inA, m) && isSilentBlock (inB, m);
    if (silentInput && linesEmpty() && dampStateA == 0.0f && dcStateA == 0.0f && dampStateB == 0.0f && dcStateB == 0.0f
        && std::isfinite (fb) && std::isfinite (xfeed) && std::isfinite (wet) && std::isfinite (cD))
    {
        for (int first = 0; first < m; first += maxStretch)
        {
            const int n = std::min (maxStretch, m - first);
            glideStretches (tcvA + first, tcvB + first, targetA, targetB, steadyA, steadyB, sA, sB, n);
        }
        for (int j = 0; j < m; ++j)
            advanceRatePhase (modPhase, increment);

        lineA.skipSilentWrites (m);
        lineB.skipSilentWrites (m);
        std::fill_n (outA, std::max (m, 0), 0.0f);
        std::fill_n (outB, std::max (m, 0), 0.0f);
        peakA = 0.0f;
        peakB = 0.0f;
        return;
    }

    for (int first = 0; first < m; first += stretch)
    {
        const int n = std::min (stretch, m - first);

        for (int j = 0; j < n; ++j)
        {
            xA[j] = fast::finiteOrZero (inA[first + j]); // volts
            xB[j] = fast::finiteOrZero (inB[first + j]);
        }

        glideStretches (tcvA + first, tcvB + first, targetA, targetB, steadyA, steadyB, sA, sB, n);

        for (int j = 0; j < n; ++j)
        {
            advanceRatePhase (modPhase, increment);
            phases[j] = modPhase;
        }

        const ModulatedDelays delays { phases, sA, sB, depth, sampleRate, dA, dB, n };
#if defined(__SSE2__)
        if (wideVectors && cpuHasAvx2())
            modulateAvx2 (delays);
        else
#endif
            modulate (delays);

        // Each read as at its own sample: the write position moves on by one per sample.
        readStretch (lineA, dA, yA, n, wideVectors);
        readStretch (lineB, dB, yB, n, wideVectors);

        for (int j = 0; j < n; ++j)
        {
            float uA, uB;
            if (pingPongOn)
            {
                uA = fb * yB[j];
                uB = fb * yA[j];
            }
            else
            {
                uA = ((1.0f - xfeed) * yA[j] + xfeed * yB[j]) * fb;
                uB = ((1.0f - xfeed) * yB[j] + xfeed * yA[j]) * fb;
            }

            // Lowpass at the damping frequency with its content below about 55 Hz removed.
            onePoleStep (dampStateA, uA, cD);
            onePoleStep (dcStateA, dampStateA, c55);
            onePoleStep (dampStateB, uB, cD);
            onePoleStep (dcStateB, dampStateB, c55);
            const float hA = dampStateA - dcStateA;
            const float hB = dampStateB - dcStateB;

            wA[j] = hA + (pingPongOn ? xA[j] + xB[j] : xA[j]) * 0.2f;
            wB[j] = pingPongOn ? hB : hB + xB[j] * 0.2f;
        }

#if defined(__SSE2__)
        if (wideVectors && cpuHasAvx2())
            saturateAvx2 (wA, wB, n);
        else
#endif
            saturate (wA, wB, n);
        lineA.writeRun (wA, n);
        lineB.writeRun (wB, n);

        for (int j = 0; j < n; ++j)
        {
            outA[first + j] = yA[j] * 5.0f * wet + (1.0f - wet) * xA[j];
            outB[first + j] = yB[j] * 5.0f * wet + (1.0f - wet) * xB[j];
        }
        largestA = std::max (largestA, peakOf (yA, n));
        largestB = std::max (largestB, peakOf (yB, n));
    }

    peakA = largestA;
    peakB = largestB;

    // Once silent input has written nothing but zeros for a whole line length, the lines are empty.
    const int length = std::max (lineA.getLength(), lineB.getLength());
    const int counted = std::min (m, length);
    if (silentInput && lineA.newestSilent (counted) && lineB.newestSilent (counted))
        silentWrites = std::min (silentWrites + counted, length);
    else
        silentWrites = 0;
}

} // namespace tulvex::dsp
