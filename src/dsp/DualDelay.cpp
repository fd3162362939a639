#include "dsp/DualDelay.h"

#include "dsp/BlockChecks.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include "dsp/MusicTables.h"
#include "dsp/OnePole.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

namespace
{
constexpr int maxStretch = 64;

// out[j] = the line's read at delays[j] samples as it would be after j more writes, for j < n
// (n <= maxStretch, the reads touching nothing those writes would): the taps split as
// CubicDelayLine::tapFor splits them, the four samples around each gathered, then the
// interpolations side by side, each as the line's own read would give it.
void readStretch (const CubicDelayLine& line, const double* delays, float* out, int n) noexcept
{
    int back[maxStretch];
    float f[maxStretch];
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

    float xm1[maxStretch], x0[maxStretch], x1[maxStretch], x2[maxStretch];
    const float* ring = line.ring.data();
    const int mask = line.mask;
    for (int j = 0; j < n; ++j)
    {
        const int first = (line.writeIndex + j - 2 - back[j]) & mask; // the oldest of the four
        xm1[j] = ring[first];
        x0[j] = ring[(first + 1) & mask];
        x1[j] = ring[(first + 2) & mask];
        x2[j] = ring[(first + 3) & mask];
    }

    for (int j = 0; j < n; ++j)
        out[j] = CubicDelayLine::interpolate (xm1[j], x0[j], x1[j], x2[j], f[j]);
}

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
    double dA[maxStretch], dB[maxStretch];

    // Empty lines and feedback filters with silent inputs read, feed back and write exact zeros:
    // only the glides and the modulation phase move.
    const bool silentInput = isSilentBlock (inA, m) && isSilentBlock (inB, m);
    if (silentInput && linesEmpty() && dampStateA == 0.0f && dcStateA == 0.0f && dampStateB == 0.0f && dcStateB == 0.0f
        && std::isfinite (fb) && std::isfinite (xfeed) && std::isfinite (wet) && std::isfinite (cD))
    {
        for (int j = 0; j < m; ++j)
        {
            const float gA = std::clamp ((guardInput (tcvA[j], noClamp) * 0.1f + 1.0f) * targetA, 0.005f, 2.6f);
            const float gB = std::clamp ((guardInput (tcvB[j], noClamp) * 0.1f + 1.0f) * targetB, 0.005f, 2.6f);
            smoothedTimeA += ((double) gA - smoothedTimeA) * glide;
            smoothedTimeB += ((double) gB - smoothedTimeB) * glide;
            advanceRatePhase (modPhase, increment);
        }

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
            xA[j] = guardInput (inA[first + j], noClamp); // volts
            xB[j] = guardInput (inB[first + j], noClamp);

            // Time CVs scale the time by 10 % per volt, unclamped: +10 V doubles it, -10 V hits 5 ms.
            const float gA = std::clamp ((guardInput (tcvA[first + j], noClamp) * 0.1f + 1.0f) * targetA, 0.005f, 2.6f);
            const float gB = std::clamp ((guardInput (tcvB[first + j], noClamp) * 0.1f + 1.0f) * targetB, 0.005f, 2.6f);
            smoothedTimeA += ((double) gA - smoothedTimeA) * glide;
            smoothedTimeB += ((double) gB - smoothedTimeB) * glide;

            advanceRatePhase (modPhase, increment);

            // Quadrature modulation: sine on A, cosine on B; never closer than 2 ms to the write.
            // The fast sine's 3e-7 error moves a read by under a nanosecond.
            dA[j] = std::max ((double) (fast::sin2Pi (modPhase) * depth) + smoothedTimeA, 0.002) * sampleRate;
            dB[j] = std::max ((double) (fast::cos2Pi (modPhase) * depth) + smoothedTimeB, 0.002) * sampleRate;
        }

        // Each read as at its own sample: the write position moves on by one per sample.
        readStretch (lineA, dA, yA, n);
        readStretch (lineB, dB, yB, n);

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

        // Every write passes tanh, so the lines stay within ±1 even at feedback 1.1.
        for (int j = 0; j < n; ++j)
        {
            wA[j] = fast::tanh (wA[j]);
            wB[j] = fast::tanh (wB[j]);
        }
        for (int j = 0; j < n; ++j)
        {
            lineA.write (wA[j]);
            lineB.write (wB[j]);
        }

        for (int j = 0; j < n; ++j)
        {
            outA[first + j] = yA[j] * 5.0f * wet + (1.0f - wet) * xA[j];
            outB[first + j] = yB[j] * 5.0f * wet + (1.0f - wet) * xB[j];
            largestA = std::max (largestA, std::abs (yA[j]));
            largestB = std::max (largestB, std::abs (yB[j]));
        }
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
