#include "dsp/LadderFilter.h"

#include "dsp/BlockChecks.h"
#include "dsp/Constants.h"
#include "dsp/CpuFeatures.h"
#include "dsp/FloatLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tulvex::dsp
{

void LadderFilter::prepare (double sampleRate) noexcept
{
    oversampledRate = 2.0 * sampleRate;

    // An 8 ms one-pole at the oversampled rate: the exponent in double, the exponential in float.
    smoothing = 1.0f - std::exp ((float) (-1.0 / (0.008 * 2.0 * sampleRate)));

    s1 = s2 = s3 = s4 = 0.0f;
    g = gTarget = 0.1f;
    k = kTarget = 0.0f;
    lastCutoff = lastResonance = lastDrive = -1.0f;
    lastMode = -1;
    previousInput = 0.0f;
    decimator.reset();
}

void LadderFilter::process (const Settings& settings, const float* in, const float* cutoffCv, const float* resonanceCv,
                            const float* driveCv, float* out, int numSamples, double sampleRate) noexcept
{
    const ChannelBlock channel { this, settings, in, cutoffCv, resonanceCv, driveCv, out };
    processChannels (&channel, 1, numSamples, sampleRate);
}

namespace
{
// The block's passes are compiled twice, for plain SSE2 and for AVX2 (chosen at run time): the
// same operations in the same order, so both give the same samples; the wider vectors halve the
// time of the loops over a stretch. Every helper is inlined into both.
#define TULVEX_LADDER_INLINE inline __attribute__ ((always_inline))

constexpr int stretch = 32;        // input samples per pass
constexpr int steps = 2 * stretch; // oversampled steps per pass

TULVEX_LADDER_INLINE Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value };
}

// Every element of a per-sample or per-step array set to value, four at a time (elements past
// the stretch's length are never read).
template <int size>
TULVEX_LADDER_INLINE void fillAll (float (&array)[size], float value) noexcept
{
    static_assert (size % 4 == 0, "whole vectors");
    for (int i = 0; i < size; i += 4)
        storeLanes (array + i, splat (value));
}

// One ladder over one stretch. Within a step the ladder is linear in its four states s and its
// driven input u0, so each step is a small matrix: the states move by D s + e (e = the input's
// share) and the response is o . s + r. Working these out for every step is plain arithmetic over
// whole arrays; what is left in the chain from step to step is one 4 x 4 product.
struct Stretch
{
    float x[stretch]; // scaled input
    float gTarget[stretch], kTarget[stretch];
    float driveGain[stretch], makeupGain[stretch];
    float cutoff[stretch], resonance[stretch];     // for the change detectors
    bool gTargetHeld = false, kTargetHeld = false; // the same target over the stretch
    bool glidesHeld = false;                       // g and k filled in, not stepped
    float u0[steps];                               // driven input per step
    float g[steps], k[steps];                      // smoothed per step
    float D[4][4][steps];
    float eGain[4][steps]; // e = eGain u0
    float e[4][steps];
    float o[4][steps];
    float rGain[steps]; // r = rGain u0
    float r[steps];
    float response[steps];
};

// Weights of the stage outputs in each response: u, y1, y2, y3, y4.
struct ResponseWeights
{
    float u, y1, y2, y3, y4;
};

constexpr ResponseWeights weightsFor (int mode) noexcept
{
    switch (mode)
    {
        case LadderFilter::bandpass: return { 0.0f, 2.0f, -2.0f, 0.0f, 0.0f };
        case LadderFilter::highpass: return { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f };
        case LadderFilter::notch: return { 1.0f, -2.0f, 2.0f, 0.0f, 0.0f };
        default: return { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    }
}

TULVEX_LADDER_INLINE float guard (float volts) noexcept
{
    return guardInput (volts, 100.0f);
}

// The glides' targets of m samples from `first` on: cutoff and resonance.
TULVEX_LADDER_INLINE void readTargets (const LadderFilter::ChannelBlock& channel, Stretch& w, int first, int m,
                                       float cutoffLimit, double radiansPerHz) noexcept
{
    const auto& knobs = channel.settings;

    // One control per loop: small loops keep their values in registers.
    // A steady cutoff CV (unpatched, or held) gives one cutoff and one gain for the stretch: the
    // first sample's, which every sample would compute alike.
    const float* cutoffCv = channel.cutoffCv + first;
    const int cutoffCount = isSteadyBlock (cutoffCv, m) ? 1 : m;
    for (int j = 0; j < cutoffCount; ++j)
    {
        const float octaves = std::clamp (guard (cutoffCv[j]) * knobs.cvAmount / 1.2f, -12.0f, 12.0f);
        const float hz = fast::exp2 (octaves) * knobs.cutoffHz;
        w.cutoff[j] = hz < 20.0f ? 20.0f : std::min (cutoffLimit, hz);
    }
    for (int j = 0; j < cutoffCount; ++j)
        w.gTarget[j] = fast::prewarpedOnePoleGain ((float) ((double) w.cutoff[j] * radiansPerHz));
    if (cutoffCount == 1)
    {
        fillAll (w.cutoff, w.cutoff[0]);
        fillAll (w.gTarget, w.gTarget[0]);
    }
    w.gTargetHeld = cutoffCount == 1;

    const float* resonanceCv = channel.resonanceCv + first;
    const int resonanceCount = isSteadyBlock (resonanceCv, m) ? 1 : m;
    for (int j = 0; j < resonanceCount; ++j)
    {
        w.resonance[j] = std::clamp ((guard (resonanceCv[j]) + knobs.resonance) * 0.1f, 0.0f, 0.98f);
        w.kTarget[j] = 4.0f * w.resonance[j];
    }
    if (resonanceCount == 1)
    {
        fillAll (w.resonance, w.resonance[0]);
        fillAll (w.kTarget, w.kTarget[0]);
    }
    w.kTargetHeld = resonanceCount == 1;
}

// Drive, input and driven input of m samples from `first` on.
TULVEX_LADDER_INLINE void readInputs (const LadderFilter::ChannelBlock& channel, Stretch& w, int first, int m) noexcept
{
    const auto& knobs = channel.settings;
    const LadderFilter& f = *channel.filter;

    const float* driveCv = channel.driveCv + first;
    const int driveCount = isSteadyBlock (driveCv, m) ? 1 : m;
    for (int j = 0; j < driveCount; ++j)
    {
        w.driveGain[j] = std::clamp (guard (driveCv[j]) + knobs.drive, 0.0f, 10.0f) * 0.7f + 1.0f;
        w.makeupGain[j] = 1.0f / std::sqrt (w.driveGain[j]);
    }
    if (driveCount == 1)
    {
        fillAll (w.driveGain, w.driveGain[0]);
        fillAll (w.makeupGain, w.makeupGain[0]);
    }

    const float* in = channel.in + first;
    for (int j = 0; j < m; ++j)
        w.x[j] = std::clamp (guard (in[j]) * 0.2f, -4.0f, 4.0f);

    // Twice per input sample: first the midpoint with the previous input, then the input.
    float midpoint[stretch];
    midpoint[0] = (w.x[0] + f.previousInput) * 0.5f;
    for (int j = 1; j < m; ++j)
        midpoint[j] = (w.x[j] + w.x[j - 1]) * 0.5f;

    for (int j = 0; j < m; ++j)
    {
        w.u0[2 * j] = fast::tanh (w.driveGain[j] * midpoint[j]) * w.makeupGain[j];
        w.u0[2 * j + 1] = fast::tanh (w.driveGain[j] * w.x[j]) * w.makeupGain[j];
    }
}

// The step maps of the first stepCount steps from the smoothed g and k; for settled maps also
// the input's gains (e = eGain u0, r = rGain u0), which the settled ladder uses.
// sum + weight x for a weight known at compile time: with a weight of 0 the sum as it is (the
// term would add a zero: the same value, at most the sign of a zero sum differs).
template <bool keep>
TULVEX_LADDER_INLINE float addTerm (float sum, float weight, float x) noexcept
{
    if constexpr (keep)
        return sum + weight * x;
    else
        return sum;
}

template <bool settled, int mode>
TULVEX_LADDER_INLINE void buildMapsFor (Stretch& w, int stepCount) noexcept
{
    constexpr auto weights = weightsFor (mode);

    for (int n = 0; n < stepCount; ++n)
    {
        const float g = w.g[n], k = w.k[n];
        const float g2 = g * g;
        const float g3 = g2 * g;
        const float g4 = g3 * g;
        const float inv = 1.0f / (g4 * k + 1.0f);
        const float feedback = -(1.0f - g) * k * inv;

        // u = U . s + Uu u0 (the feedback solve); then each stage's move t_i = Z_i . s + Zu_i u0
        // with y_i = s_i + t_i, built so no coefficient is a difference of near-equal numbers.
        const float U[4] = { g3 * feedback, g2 * feedback, g * feedback, feedback };
        const float Uu = inv;
        float Z[4][4];
        float Zu[4];
        Z[0][0] = g * (U[0] - 1.0f), Z[0][1] = g * U[1], Z[0][2] = g * U[2], Z[0][3] = g * U[3];
        Zu[0] = g * Uu;
        Z[1][0] = g * (Z[0][0] + 1.0f), Z[1][1] = g * (Z[0][1] - 1.0f), Z[1][2] = g * Z[0][2], Z[1][3] = g * Z[0][3];
        Zu[1] = g * Zu[0];
        Z[2][0] = g * Z[1][0], Z[2][1] = g * (Z[1][1] + 1.0f), Z[2][2] = g * (Z[1][2] - 1.0f), Z[2][3] = g * Z[1][3];
        Zu[2] = g * Zu[1];
        Z[3][0] = g * Z[2][0], Z[3][1] = g * Z[2][1], Z[3][2] = g * (Z[2][2] + 1.0f), Z[3][3] = g * (Z[2][3] - 1.0f);
        Zu[3] = g * Zu[2];

        // Each state moves twice its stage's step: s_i = y_i + t_i. (Written out: nested loops
        // here would keep the compiler from running this loop over four steps at once.)
        const float u0 = w.u0[n];
        w.D[0][0][n] = 2.0f * Z[0][0], w.D[0][1][n] = 2.0f * Z[0][1], w.D[0][2][n] = 2.0f * Z[0][2];
        w.D[0][3][n] = 2.0f * Z[0][3], w.D[1][0][n] = 2.0f * Z[1][0], w.D[1][1][n] = 2.0f * Z[1][1];
        w.D[1][2][n] = 2.0f * Z[1][2], w.D[1][3][n] = 2.0f * Z[1][3], w.D[2][0][n] = 2.0f * Z[2][0];
        w.D[2][1][n] = 2.0f * Z[2][1], w.D[2][2][n] = 2.0f * Z[2][2], w.D[2][3][n] = 2.0f * Z[2][3];
        w.D[3][0][n] = 2.0f * Z[3][0], w.D[3][1][n] = 2.0f * Z[3][1], w.D[3][2][n] = 2.0f * Z[3][2];
        w.D[3][3][n] = 2.0f * Z[3][3];
        w.e[0][n] = 2.0f * Zu[0] * u0, w.e[1][n] = 2.0f * Zu[1] * u0;
        w.e[2][n] = 2.0f * Zu[2] * u0, w.e[3][n] = 2.0f * Zu[3] * u0;
        if constexpr (settled)
        {
            w.eGain[0][n] = 2.0f * Zu[0], w.eGain[1][n] = 2.0f * Zu[1];
            w.eGain[2][n] = 2.0f * Zu[2], w.eGain[3][n] = 2.0f * Zu[3];
        }

        // The response as weights of u and y_1..4, with y_i = (e_i + Z_i) . s + Zu_i u0; terms
        // of weight 0 left out.
        const auto column = [&] (int col, float identity) {
            float sum = weights.u != 0.0f ? weights.u * U[col] + identity : identity;
            sum = addTerm<weights.y1 != 0.0f> (sum, weights.y1, Z[0][col]);
            sum = addTerm<weights.y2 != 0.0f> (sum, weights.y2, Z[1][col]);
            sum = addTerm<weights.y3 != 0.0f> (sum, weights.y3, Z[2][col]);
            return addTerm<weights.y4 != 0.0f> (sum, weights.y4, Z[3][col]);
        };
        w.o[0][n] = column (0, weights.y1);
        w.o[1][n] = column (1, weights.y2);
        w.o[2][n] = column (2, weights.y3);
        w.o[3][n] = column (3, weights.y4);
        float ru = weights.u * Uu;
        ru = addTerm<weights.y1 != 0.0f> (ru, weights.y1, Zu[0]);
        ru = addTerm<weights.y2 != 0.0f> (ru, weights.y2, Zu[1]);
        ru = addTerm<weights.y3 != 0.0f> (ru, weights.y3, Zu[2]);
        ru = addTerm<weights.y4 != 0.0f> (ru, weights.y4, Zu[3]);
        if constexpr (settled)
            w.rGain[n] = ru;
        w.r[n] = ru * w.u0[n];
    }
}

// buildMapsFor the ladder's mode (anything else: lowpass).
template <bool settled>
TULVEX_LADDER_INLINE void buildMaps (Stretch& w, int stepCount, int mode) noexcept
{
    switch (mode)
    {
        case LadderFilter::bandpass: buildMapsFor<settled, LadderFilter::bandpass> (w, stepCount); break;
        case LadderFilter::highpass: buildMapsFor<settled, LadderFilter::highpass> (w, stepCount); break;
        case LadderFilter::notch: buildMapsFor<settled, LadderFilter::notch> (w, stepCount); break;
        default: buildMapsFor<settled, LadderFilter::lowpass> (w, stepCount); break;
    }
}

// True when g and k hold still over the stretch's 2 m steps (settled glides): then every step
// has the first step's map.
TULVEX_LADDER_INLINE bool mapsHoldStill (const Stretch& w, int m) noexcept
{
    if (w.glidesHeld)
        return true;
    const int stepCount = 2 * m;
    if (w.g[stepCount - 1] != w.g[0] || w.k[stepCount - 1] != w.k[0]) // gliding: mostly told by the ends
        return false;

    if (stepCount < 4)
        return w.g[1] == w.g[0] && w.k[1] == w.k[0]; // one sample: its two steps

    // Four steps at a time (the last four may overlap the ones before).
    const Lanes g0 = splat (w.g[0]), k0 = splat (w.k[0]);
    using Mask = int32_t __attribute__ ((vector_size (4 * sizeof (int32_t))));
    Mask same = g0 == g0;
    for (int n = 0; n < stepCount; n += 4)
    {
        const int at = std::min (n, stepCount - 4);
        same &= (loadLanes (w.g + at) == g0) & (loadLanes (w.k + at) == k0);
    }
    return (same[0] & same[1] & same[2] & same[3]) != 0;
}

// The next stretch's 8 ms glides of g and k for up to two ladders, stepped beside this stretch's
// ladder steps: both are chains of dependent steps, which overlap in one loop.
struct Glides
{
    float g[LadderFilter::maxChannels] {}, k[LadderFilter::maxChannels] {};
    float smoothing[LadderFilter::maxChannels] {};
    int steps = 0;                   // 2 mNext
    bool stepG = true, stepK = true; // false: every ladder's glide holds, filled in instead
};

// Glide step n of N ladders (none past the glides' steps). glideMode: bit 0 set when the g
// glides step (Glides::stepG), bit 1 when the k glides do.
template <int N, int glideMode>
TULVEX_LADDER_INLINE void stepGlides (Glides& glides, Stretch* work, int n) noexcept
{
    if (n >= glides.steps)
        return;
    for (int c = 0; c < N; ++c)
    {
        Stretch& w = work[c];
        if constexpr ((glideMode & 1) != 0)
        {
            glides.g[c] += (w.gTarget[n >> 1] - glides.g[c]) * glides.smoothing[c];
            w.g[n] = glides.g[c];
        }
        if constexpr ((glideMode & 2) != 0)
        {
            glides.k[c] += (w.kTarget[n >> 1] - glides.k[c]) * glides.smoothing[c];
            w.k[n] = glides.k[c];
        }
    }
}

// True when the glide from value toward target, held over the stretch, would stay where it is:
// its next step leaves it unchanged, and so does every step after.
TULVEX_LADDER_INLINE bool glideHolds (float value, bool targetHeld, const float* target, float smoothing) noexcept
{
    return targetHeld && value + (target[0] - value) * smoothing == value;
}

// The glides of count ladders over mNext samples (their targets read), from where the ladders'
// g and k stand. A glide that holds for every ladder is filled in instead of stepped (mostly the
// resonance).
TULVEX_LADDER_INLINE Glides startGlides (const LadderFilter::ChannelBlock* channels, Stretch* work, int count,
                                         int mNext) noexcept
{
    Glides glides;
    glides.steps = 2 * mNext;
    glides.stepG = glides.stepK = mNext == 0;
    for (int c = 0; c < count; ++c)
    {
        const LadderFilter& f = *channels[c].filter;
        const Stretch& w = work[c];
        glides.g[c] = f.g, glides.k[c] = f.k, glides.smoothing[c] = f.smoothing;
        glides.stepG = glides.stepG || ! glideHolds (f.g, w.gTargetHeld, w.gTarget, f.smoothing);
        glides.stepK = glides.stepK || ! glideHolds (f.k, w.kTargetHeld, w.kTarget, f.smoothing);
    }
    for (int c = 0; c < count; ++c)
    {
        Stretch& w = work[c];
        w.glidesHeld = ! glides.stepG && ! glides.stepK;
        if (! glides.stepG)
            fillAll (w.g, glides.g[c]);
        if (! glides.stepK)
            fillAll (w.k, glides.k[c]);
    }
    return glides;
}

TULVEX_LADDER_INLINE void finishGlides (const LadderFilter::ChannelBlock* channels, const Glides& glides,
                                        int count) noexcept
{
    for (int c = 0; c < count; ++c)
    {
        LadderFilter& f = *channels[c].filter;
        f.g = glides.g[c], f.k = glides.k[c];
    }
}

// The glides alone (the first stretch's, before any ladder step).
TULVEX_LADDER_INLINE void runGlides (const LadderFilter::ChannelBlock* channels, Stretch* work, int count,
                                     int m) noexcept
{
    Glides glides = startGlides (channels, work, count, m);
    for (int n = 0; n < glides.steps; ++n) // (held glides step to where they are)
        if (count == 2)
            stepGlides<2, 3> (glides, work, n);
        else
            stepGlides<1, 3> (glides, work, n);
    finishGlides (channels, glides, count);
}

// The previous stretch's responses decimated into its outputs beside this stretch's ladder
// steps, one sample every other step (before the step can overwrite its responses): another
// chain of dependent steps that overlaps them. The two ladders' decimators run as one vector, a
// lane per allpass chain: the first ladder's early and late branch, then the second's.
struct Decimation
{
    Lanes x1 {}, y1 {}, x2 {}, y2 {}; // each section's previous input and output
    Lanes delay {};                   // the late branches' previous outputs, in lanes 1 and 3
    Lanes a1 {}, a2 {};               // the sections' coefficients
    float* out[LadderFilter::maxChannels] {};
    int samples = 0; // of the previous stretch; 0 for none
};

TULVEX_LADDER_INLINE Decimation startDecimation (const LadderFilter::ChannelBlock* channels, int count, int first,
                                                 int m) noexcept
{
    Decimation decimation;
    decimation.samples = m;
    for (int c = 0; c < count; ++c)
    {
        const HalfbandDecimator& d = channels[c].filter->decimator;
        const int early = 2 * c, late = 2 * c + 1;
        decimation.x1[early] = d.xA1, decimation.y1[early] = d.yA1, decimation.a1[early] = d.coefA1;
        decimation.x2[early] = d.xA2, decimation.y2[early] = d.yA2, decimation.a2[early] = d.coefA2;
        decimation.x1[late] = d.xB1, decimation.y1[late] = d.yB1, decimation.a1[late] = d.coefB1;
        decimation.x2[late] = d.xB2, decimation.y2[late] = d.yB2, decimation.a2[late] = d.coefB2;
        decimation.delay[late] = d.delayB;
        decimation.out[c] = channels[c].out + first;
    }
    return decimation;
}

// Sample j of N ladders' decimated outputs: HalfbandDecimator::process's operations, lane by lane.
template <int N>
TULVEX_LADDER_INLINE void decimateSample (Decimation& decimation, const Stretch* work, int j) noexcept
{
    float pairs[4] {};
    for (int c = 0; c < N; ++c)
        std::memcpy (pairs + 2 * c, work[c].response + 2 * j, 2 * sizeof (float));
    const Lanes x = loadLanes (pairs);

    const Lanes y1 = decimation.a1 * (x - decimation.y1) + decimation.x1;
    decimation.x1 = x, decimation.y1 = y1;
    const Lanes y2 = decimation.a2 * (y1 - decimation.y2) + decimation.x2;
    decimation.x2 = y1, decimation.y2 = y2;

    const Lanes y = (y2 + __builtin_shufflevector (decimation.delay, decimation.delay, 1, 1, 3, 3)) * 0.5f;
    decimation.delay = y2;
    for (int c = 0; c < N; ++c)
        decimation.out[c][j] = y[2 * c];
}

// What carries along at ladder step n: a decimated sample every other step, a glide step.
template <int N, int glideMode>
TULVEX_LADDER_INLINE void carry (Glides& glides, Decimation& decimation, Stretch* work, int n) noexcept
{
    if ((n & 1) == 0 && (n >> 1) < decimation.samples)
        decimateSample<N> (decimation, work, n >> 1);
    stepGlides<N, glideMode> (glides, work, n);
}

// The samples the ladder steps left (from the first sample not yet decimated on), the
// decimators back in the ladders, and the output level's soft clip over the decimated stretch.
TULVEX_LADDER_INLINE void finishDecimation (const LadderFilter::ChannelBlock* channels, Decimation& decimation,
                                            const Stretch* work, int count, int from) noexcept
{
    for (int j = from; j < decimation.samples; ++j)
        if (count == 2)
            decimateSample<2> (decimation, work, j);
        else
            decimateSample<1> (decimation, work, j);

    for (int c = 0; c < count; ++c)
    {
        HalfbandDecimator& d = channels[c].filter->decimator;
        const int early = 2 * c, late = 2 * c + 1;
        d.xA1 = decimation.x1[early], d.yA1 = decimation.y1[early];
        d.xA2 = decimation.x2[early], d.yA2 = decimation.y2[early];
        d.xB1 = decimation.x1[late], d.yB1 = decimation.y1[late];
        d.xB2 = decimation.x2[late], d.yB2 = decimation.y2[late];
        d.delayB = decimation.delay[late];

        float* out = decimation.out[c];
        const float gain = channels[c].settings.level * 0.1f;
        for (int j = 0; j < decimation.samples; ++j)
            out[j] = 5.0f * fast::tanh (out[j] * gain);
    }
}

// The responses o . s + r of a settled ladder over 2 m steps (its one o, and r = rGain u0),
// from the states before each step, four steps at a time.
TULVEX_LADDER_INLINE void respondSettled (Stretch& w, const float* states, int stride, int m) noexcept
{
    const int stepCount = 2 * m;
    const float o0 = w.o[0][0], o1 = w.o[1][0], o2 = w.o[2][0], o3 = w.o[3][0], rGain = w.rGain[0];
    int n = 0;
    for (; n + 4 <= stepCount; n += 4)
    {
        Lanes v0 = loadLanes (states + n * stride), v1 = loadLanes (states + (n + 1) * stride),
              v2 = loadLanes (states + (n + 2) * stride), v3 = loadLanes (states + (n + 3) * stride);
        transpose (v0, v1, v2, v3);
        const Lanes response = (o0 * v0 + o1 * v1) + (o2 * v2 + o3 * v3) + rGain * loadLanes (w.u0 + n);
        storeLanes (w.response + n, response);
    }
    for (; n < stepCount; ++n)
    {
        const float* v = states + n * stride;
        w.response[n] = (o0 * v[0] + o1 * v[1]) + (o2 * v[2] + o3 * v[3]) + rGain * w.u0[n];
    }
}

// Two ladders' four states, or one column of both their step maps, as one vector: the first
// ladder in lanes 0-3, the second in 4-7.
using Pair = float __attribute__ ((vector_size (8 * sizeof (float))));

// One ladder's half of the pair's columns step by step: columns[n][j] holds column j of D at
// step n (j = 4: e), this ladder's four rows at `half` (0 or 4). Eight steps at a time: rows i
// of eight steps turned in each 128-bit half of the vectors, so each half then holds one step's
// column.
TULVEX_LADDER_INLINE void gatherColumns (const Stretch& w, Pair (*columns)[5], int half, int m) noexcept
{
    const int stepCount = 2 * m;
    int n = 0;
    for (; n + 8 <= stepCount; n += 8)
        for (int j = 0; j < 5; ++j)
        {
            // (Loaded in place: no function returns a Pair, as the SSE2 compilation has no ABI for it.)
            Pair r0, r1, r2, r3;
            std::memcpy (&r0, (j < 4 ? w.D[0][j] : w.e[0]) + n, sizeof (Pair));
            std::memcpy (&r1, (j < 4 ? w.D[1][j] : w.e[1]) + n, sizeof (Pair));
            std::memcpy (&r2, (j < 4 ? w.D[2][j] : w.e[2]) + n, sizeof (Pair));
            std::memcpy (&r3, (j < 4 ? w.D[3][j] : w.e[3]) + n, sizeof (Pair));
            const Pair r01lo = __builtin_shufflevector (r0, r1, 0, 8, 1, 9, 4, 12, 5, 13);
            const Pair r01hi = __builtin_shufflevector (r0, r1, 2, 10, 3, 11, 6, 14, 7, 15);
            const Pair r23lo = __builtin_shufflevector (r2, r3, 0, 8, 1, 9, 4, 12, 5, 13);
            const Pair r23hi = __builtin_shufflevector (r2, r3, 2, 10, 3, 11, 6, 14, 7, 15);
            const Pair t[4] = { __builtin_shufflevector (r01lo, r23lo, 0, 1, 8, 9, 4, 5, 12, 13),
                                __builtin_shufflevector (r01lo, r23lo, 2, 3, 10, 11, 6, 7, 14, 15),
                                __builtin_shufflevector (r01hi, r23hi, 0, 1, 8, 9, 4, 5, 12, 13),
                                __builtin_shufflevector (r01hi, r23hi, 2, 3, 10, 11, 6, 7, 14, 15) };
            for (int q = 0; q < 4; ++q)
            {
                const Lanes early = __builtin_shufflevector (t[q], t[q], 0, 1, 2, 3);
                const Lanes late = __builtin_shufflevector (t[q], t[q], 4, 5, 6, 7);
                std::memcpy ((float*) &columns[n + q][j] + half, &early, sizeof early);
                std::memcpy ((float*) &columns[n + q + 4][j] + half, &late, sizeof late);
            }
        }
    for (; n < stepCount; ++n)
        for (int i = 0; i < 4; ++i)
        {
            for (int j = 0; j < 4; ++j)
                columns[n][j][half + i] = w.D[i][j][n];
            columns[n][4][half + i] = w.e[i][n];
        }
}

// gatherColumns for a settled ladder: its one map in every step, with e = eGain u0.
TULVEX_LADDER_INLINE void fillSettledColumns (const Stretch& w, Pair (*columns)[5], int half, int m) noexcept
{
    Lanes column[4];
    for (int j = 0; j < 4; ++j)
        column[j] = Lanes { w.D[0][j][0], w.D[1][j][0], w.D[2][j][0], w.D[3][j][0] };
    const Lanes eGain { w.eGain[0][0], w.eGain[1][0], w.eGain[2][0], w.eGain[3][0] };
    for (int n = 0; n < 2 * m; ++n)
    {
        const Lanes e = eGain * splat (w.u0[n]);
        for (int j = 0; j < 4; ++j)
            std::memcpy ((float*) &columns[n][j] + half, &column[j], sizeof (Lanes));
        std::memcpy ((float*) &columns[n][4] + half, &e, sizeof (Lanes));
    }
}

// The responses o . s + r of 2 m steps from the states before each step (stride floats apart).
TULVEX_LADDER_INLINE void respond (Stretch& w, const float* states, int stride, int m) noexcept
{
    const int stepCount = 2 * m;
    int n = 0;
    for (; n + 4 <= stepCount; n += 4)
    {
        Lanes v0 = loadLanes (states + n * stride), v1 = loadLanes (states + (n + 1) * stride),
              v2 = loadLanes (states + (n + 2) * stride), v3 = loadLanes (states + (n + 3) * stride);
        transpose (v0, v1, v2, v3);
        const Lanes response = (loadLanes (w.o[0] + n) * v0 + loadLanes (w.o[1] + n) * v1)
                               + (loadLanes (w.o[2] + n) * v2 + loadLanes (w.o[3] + n) * v3) + loadLanes (w.r + n);
        storeLanes (w.response + n, response);
    }
    for (; n < stepCount; ++n)
    {
        const float* v = states + n * stride;
        w.response[n] = (w.o[0][n] * v[0] + w.o[1][n] * v[1]) + (w.o[2][n] * v[2] + w.o[3][n] * v[3]) + w.r[n];
    }
}

// Two ladders whose maps move, as one vector: per step, state i of each moves by ((D_i0 s_0 +
// D_i1 s_1) + (D_i2 s_2 + D_i3 s_3)) + e_i, the sums in the same order as row by row.
template <int glideMode>
TULVEX_LADDER_INLINE void runPair (const LadderFilter::ChannelBlock* channels, Stretch* work, int m,
                                   unsigned settledMask, Glides& glides, Decimation& decimation) noexcept
{
    Glides carriedGlides = glides; // locals, kept in registers
    Decimation carriedDecimation = decimation;
    Pair columns[steps][5];
    Pair states[steps];
    for (int c = 0; c < 2; ++c)
        if (((settledMask >> c) & 1u) != 0)
            fillSettledColumns (work[c], columns, 4 * c, m);
        else
            gatherColumns (work[c], columns, 4 * c, m);
    const LadderFilter &a = *channels[0].filter, &b = *channels[1].filter;
    Pair v = { a.s1, a.s2, a.s3, a.s4, b.s1, b.s2, b.s3, b.s4 };

    for (int n = 0; n < 2 * m; ++n)
    {
        carry<2, glideMode> (carriedGlides, carriedDecimation, work, n);
        states[n] = v;
        const Pair* column = columns[n];
        const Pair v0 = __builtin_shufflevector (v, v, 0, 0, 0, 0, 4, 4, 4, 4);
        const Pair v1 = __builtin_shufflevector (v, v, 1, 1, 1, 1, 5, 5, 5, 5);
        const Pair v2 = __builtin_shufflevector (v, v, 2, 2, 2, 2, 6, 6, 6, 6);
        const Pair v3 = __builtin_shufflevector (v, v, 3, 3, 3, 3, 7, 7, 7, 7);
        v = v + (((column[0] * v0 + column[1] * v1) + (column[2] * v2 + column[3] * v3)) + column[4]);
    }
    glides = carriedGlides;
    decimation = carriedDecimation;

    for (int c = 0; c < 2; ++c)
    {
        if (((settledMask >> c) & 1u) != 0)
            respondSettled (work[c], (const float*) states + 4 * c, 8, m);
        else
            respond (work[c], (const float*) states + 4 * c, 8, m);
        LadderFilter& f = *channels[c].filter;
        f.s1 = v[4 * c], f.s2 = v[4 * c + 1], f.s3 = v[4 * c + 2], f.s4 = v[4 * c + 3];
    }
}

// N ladders side by side over m samples (2 m steps): one 4 x 4 product per step and ladder.
// A ladder whose bit is set in settledMask has one map for the stretch (its first step's): the
// map stays in registers and its four rows run as one vector, s_i moving by ((D_i0 s_0 + D_i1
// s_1) + (D_i2 s_2 + D_i3 s_3)) + eGain_i u0, the sums in the same order as row by row. The
// others read their map step by step.
template <int N, unsigned settledMask, int glideMode>
TULVEX_LADDER_INLINE void runLadders (const LadderFilter::ChannelBlock* channels, Stretch* work, int m, Glides& glides,
                                      Decimation& decimation) noexcept
{
    Glides carriedGlides = glides; // locals, kept in registers
    Decimation carriedDecimation = decimation;
    float s[N][4];
    Lanes held[N], columns[N][4], eGain[N];
    Lanes states[N][steps];
    const auto isSettled = [] (int c) { return ((settledMask >> c) & 1u) != 0; };
    for (int c = 0; c < N; ++c)
    {
        const LadderFilter& f = *channels[c].filter;
        const Stretch& w = work[c];
        s[c][0] = f.s1, s[c][1] = f.s2, s[c][2] = f.s3, s[c][3] = f.s4;
        held[c] = Lanes { f.s1, f.s2, f.s3, f.s4 };
        if (isSettled (c))
        {
            for (int j = 0; j < 4; ++j)
                columns[c][j] = Lanes { w.D[0][j][0], w.D[1][j][0], w.D[2][j][0], w.D[3][j][0] };
            eGain[c] = Lanes { w.eGain[0][0], w.eGain[1][0], w.eGain[2][0], w.eGain[3][0] };
        }
    }

    for (int n = 0; n < 2 * m; ++n)
    {
        carry<N, glideMode> (carriedGlides, carriedDecimation, work, n);
        for (int c = 0; c < N; ++c)
        {
            Stretch& w = work[c];
            if (isSettled (c))
            {
                const Lanes v = held[c];
                states[c][n] = v;
                const Lanes v0 = __builtin_shufflevector (v, v, 0, 0, 0, 0);
                const Lanes v1 = __builtin_shufflevector (v, v, 1, 1, 1, 1);
                const Lanes v2 = __builtin_shufflevector (v, v, 2, 2, 2, 2);
                const Lanes v3 = __builtin_shufflevector (v, v, 3, 3, 3, 3);
                const Lanes* column = columns[c];
                held[c] = v
                          + (((column[0] * v0 + column[1] * v1) + (column[2] * v2 + column[3] * v3))
                             + eGain[c] * splat (w.u0[n]));
                continue;
            }

            const float v0 = s[c][0], v1 = s[c][1], v2 = s[c][2], v3 = s[c][3];
            w.response[n] = (w.o[0][n] * v0 + w.o[1][n] * v1) + (w.o[2][n] * v2 + w.o[3][n] * v3) + w.r[n];
            s[c][0] =
                v0 + (((w.D[0][0][n] * v0 + w.D[0][1][n] * v1) + (w.D[0][2][n] * v2 + w.D[0][3][n] * v3)) + w.e[0][n]);
            s[c][1] =
                v1 + (((w.D[1][0][n] * v0 + w.D[1][1][n] * v1) + (w.D[1][2][n] * v2 + w.D[1][3][n] * v3)) + w.e[1][n]);
            s[c][2] =
                v2 + (((w.D[2][0][n] * v0 + w.D[2][1][n] * v1) + (w.D[2][2][n] * v2 + w.D[2][3][n] * v3)) + w.e[2][n]);
            s[c][3] =
                v3 + (((w.D[3][0][n] * v0 + w.D[3][1][n] * v1) + (w.D[3][2][n] * v2 + w.D[3][3][n] * v3)) + w.e[3][n]);
        }
    }
    glides = carriedGlides;
    decimation = carriedDecimation;

    for (int c = 0; c < N; ++c)
    {
        LadderFilter& f = *channels[c].filter;
        if (isSettled (c))
        {
            respondSettled (work[c], (const float*) states[c], 4, m);
            f.s1 = held[c][0], f.s2 = held[c][1], f.s3 = held[c][2], f.s4 = held[c][3];
        }
        else
            f.s1 = s[c][0], f.s2 = s[c][1], f.s3 = s[c][2], f.s4 = s[c][3];
    }
}

// runLadders for count (0 to 2) ladders, bit c of settledMask set when ladder c's map holds still.
template <int glideMode>
TULVEX_LADDER_INLINE void runAllFor (const LadderFilter::ChannelBlock* channels, Stretch* work, int count, int m,
                                     unsigned settledMask, Glides& glides, Decimation& decimation) noexcept
{
    if (count == 2)
        switch (settledMask)
        {
            case 3: runLadders<2, 3, glideMode> (channels, work, m, glides, decimation); break;
            default: runPair<glideMode> (channels, work, m, settledMask, glides, decimation); break;
        }
    else if (count == 1)
    {
        if (settledMask != 0)
            runLadders<1, 1, glideMode> (channels, work, m, glides, decimation);
        else
            runLadders<1, 0, glideMode> (channels, work, m, glides, decimation);
    }
}

TULVEX_LADDER_INLINE void runAll (const LadderFilter::ChannelBlock* channels, Stretch* work, int count, int m,
                                  unsigned settledMask, Glides& glides, Decimation& decimation) noexcept
{
    switch ((glides.stepG ? 1 : 0) | (glides.stepK ? 2 : 0))
    {
        case 0: runAllFor<0> (channels, work, count, m, settledMask, glides, decimation); break;
        case 1: runAllFor<1> (channels, work, count, m, settledMask, glides, decimation); break;
        case 2: runAllFor<2> (channels, work, count, m, settledMask, glides, decimation); break;
        default: runAllFor<3> (channels, work, count, m, settledMask, glides, decimation); break;
    }
}

// readTargets and readInputs for count ladders (lambdas would not be inlined into the AVX2
// compilation).
TULVEX_LADDER_INLINE void readAllTargets (const LadderFilter::ChannelBlock* channels, Stretch* work, int count,
                                          int first, int m, float cutoffLimit) noexcept
{
    for (int c = 0; c < count; ++c)
        readTargets (channels[c], work[c], first, m, cutoffLimit, pi / channels[c].filter->oversampledRate);
}

TULVEX_LADDER_INLINE void readAllInputs (const LadderFilter::ChannelBlock* channels, Stretch* work, int count,
                                         int first, int m) noexcept
{
    for (int c = 0; c < count; ++c)
        readInputs (channels[c], work[c], first, m);
}

// The whole block for count (0 to 2) ladders.
TULVEX_LADDER_INLINE void processBlock (const LadderFilter::ChannelBlock* channels, int count, int numSamples,
                                        double sampleRate) noexcept
{
    if (count == 0)
        return;

    Stretch work[LadderFilter::maxChannels];
    const auto cutoffLimit = (float) (0.42 * sampleRate);

    for (int c = 0; c < count; ++c)
    {
        LadderFilter& f = *channels[c].filter;
        if (channels[c].settings.mode != f.lastMode)
            f.mode = f.lastMode = channels[c].settings.mode;
    }

    // Each pass reads the next stretch's targets before running its own ladders, so the next
    // glides run beside its ladder steps; the first stretch's glides run alone.
    const int firstLength = std::min (stretch, numSamples);
    if (firstLength > 0)
    {
        readAllTargets (channels, work, count, 0, firstLength, cutoffLimit);
        readAllInputs (channels, work, count, 0, firstLength);
        runGlides (channels, work, count, firstLength);
    }

    int previousFirst = 0, previousLength = 0; // the stretch whose responses await decimation
    for (int first = 0; first < numSamples; first += stretch)
    {
        const int m = std::min (stretch, numSamples - first);
        const int next = first + stretch;
        const int mNext = std::max (0, std::min (stretch, numSamples - next));

        // A ladder on settled glides (steady knobs and CVs) needs one map instead of one per step.
        unsigned settledMask = 0;
        for (int c = 0; c < count; ++c)
        {
            const bool settled = mapsHoldStill (work[c], m);
            settledMask |= settled ? 1u << c : 0u;
            if (settled)
                buildMaps<true> (work[c], 1, channels[c].filter->mode);
            else
                buildMaps<false> (work[c], 2 * m, channels[c].filter->mode);
        }

        // What the change detectors hold after the last sample, before the next stretch's
        // targets take their places.
        for (int c = 0; c < count; ++c)
        {
            LadderFilter& f = *channels[c].filter;
            const Stretch& w = work[c];
            f.lastCutoff = w.cutoff[m - 1];
            f.gTarget = w.gTarget[m - 1];
            f.lastResonance = w.resonance[m - 1];
            f.kTarget = w.kTarget[m - 1];
        }

        if (mNext > 0)
            readAllTargets (channels, work, count, next, mNext, cutoffLimit);
        Glides glides = startGlides (channels, work, count, mNext);
        Decimation decimation = startDecimation (channels, count, previousFirst, previousLength);
        runAll (channels, work, count, m, settledMask, glides, decimation);
        finishGlides (channels, glides, count);
        finishDecimation (channels, decimation, work, count, std::min (m, previousLength));

        // The same for the input and drive, before the next stretch's.
        for (int c = 0; c < count; ++c)
        {
            LadderFilter& f = *channels[c].filter;
            const Stretch& w = work[c];
            f.previousInput = w.x[m - 1];
            f.lastDrive = f.drive = w.driveGain[m - 1];
            f.makeup = w.makeupGain[m - 1];
        }

        if (mNext > 0)
            readAllInputs (channels, work, count, next, mNext);

        previousFirst = first;
        previousLength = m;
    }

    // The last stretch's samples.
    Decimation decimation = startDecimation (channels, count, previousFirst, previousLength);
    finishDecimation (channels, decimation, work, count, 0);
}

__attribute__ ((target ("avx2"))) void processBlockAvx2 (const LadderFilter::ChannelBlock* channels, int count,
                                                         int numSamples, double sampleRate) noexcept
{
    processBlock (channels, count, numSamples, sampleRate);
}

void processBlockSse2 (const LadderFilter::ChannelBlock* channels, int count, int numSamples,
                       double sampleRate) noexcept
{
    processBlock (channels, count, numSamples, sampleRate);
}

#undef TULVEX_LADDER_INLINE
} // namespace

void LadderFilter::processChannels (const ChannelBlock* channels, int numChannels, int numSamples, double sampleRate,
                                    VectorWidth width) noexcept
{
    const int count = std::clamp (numChannels, 0, maxChannels);
    if (cpuHasAvx2() && width != VectorWidth::sse2)
        processBlockAvx2 (channels, count, numSamples, sampleRate);
    else
        processBlockSse2 (channels, count, numSamples, sampleRate);
}

} // namespace tulvex::dsp
