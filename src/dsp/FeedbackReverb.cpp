#include "dsp/FeedbackReverb.h"

#include "dsp/BlockChecks.h"
#include "dsp/CableBlocks.h"
#include "dsp/CpuFeatures.h"

#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include "dsp/OnePole.h"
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
// The modulated delays of lines 1 and 4 over a run, in samples.
struct Swings
{
    const float* phases;
    float delay0, delay3, modulation;
    float* swings0;
    float* swings3;
    int n;
};

inline void swingBody (const Swings& s) noexcept
{
    for (int j = 0; j < s.n; ++j)
    {
        s.swings0[j] = s.delay0 + fast::sin2Pi (s.phases[j]) * s.modulation * 14.0f;
        s.swings3[j] = s.delay3 + fast::cos2Pi (s.phases[j]) * s.modulation * 10.0f;
    }
}

void swingRun (const Swings& s) noexcept
{
    swingBody (s);
}

// One diffuser's allpass over `length` slots that do not wrap, the feed replaced by its output.
inline void diffuseBody (float* slots, float* feed, int length, float g) noexcept
{
    for (int j = 0; j < length; ++j)
    {
        const float u = slots[j] - g * feed[j];
        slots[j] = u * g + feed[j];
        feed[j] = u;
    }
}

void diffuse (float* slots, float* feed, int length, float g) noexcept
{
    diffuseBody (slots, feed, length, g);
}

// The wet network outputs (before their 5 V scaling) mixed with the dry input.
struct Mix
{
    const float* left;
    const float* right;
    const float* dryL;
    const float* dryR;
    float* outL;
    float* outR;
    float wet;
    int n;
};

inline void mixBody (const Mix& m) noexcept
{
    // The outputs are the module's own buffers, apart from the run's locals it reads.
    float* __restrict outL = m.outL;
    float* __restrict outR = m.outR;
    const float wet = m.wet;
    for (int j = 0; j < m.n; ++j)
    {
        outL[j] = m.left[j] * 5.0f * wet + (1.0f - wet) * m.dryL[j];
        outR[j] = m.right[j] * 5.0f * wet + (1.0f - wet) * m.dryR[j];
    }
}

void mixRun (const Mix& m) noexcept
{
    mixBody (m);
}

#if defined(__SSE2__)
// The same loops compiled for AVX2 (no fused multiply-adds): the same values.
__attribute__ ((target ("avx2"))) void swingRunAvx2 (const Swings& s) noexcept
{
    swingBody (s);
}

__attribute__ ((target ("avx2"))) void diffuseAvx2 (float* slots, float* feed, int length, float g) noexcept
{
    diffuseBody (slots, feed, length, g);
}

__attribute__ ((target ("avx2"))) void mixAvx2 (const Mix& m) noexcept
{
    mixBody (m);
}
#endif
} // namespace

void FeedbackReverb::prepare (double sampleRate, float size)
{
    sizeBuffers (sampleRate);
    reset (size);
}

void FeedbackReverb::sizeBuffers (double sampleRate)
{
    // Longest settings: pre-delay 0.25 s of 0.3 s, size 1.5 needs 0.125 s of the 0.25 s lines.
    preDelayLine.allocate (8 + (int) (0.3 * sampleRate));
    for (auto& line : lines)
        line.allocate (8 + (int) (0.25 * sampleRate));

    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        auto& diffuser = diffusers[i];
        diffuser.length = std::max (1, (int) (diffuserMilliseconds[i] * 0.001 * sampleRate));
        if ((int) diffuser.buffer.size() != diffuser.length)
            std::vector<float> ((size_t) diffuser.length, 0.0f).swap (diffuser.buffer);
        else
            std::fill (diffuser.buffer.begin(), diffuser.buffer.end(), 0.0f);
        diffuser.index = 0;
    }
    quietWrites = longestLine(); // fresh lines hold nothing but zeros
}

void FeedbackReverb::releaseBuffers()
{
    preDelayLine.allocate (0);
    for (auto& line : lines)
        line.allocate (0);

    for (auto& diffuser : diffusers)
    {
        diffuser.length = 1;
        diffuser.index = 0;
        if (diffuser.buffer.size() != 1)
            std::vector<float> (1, 0.0f).swap (diffuser.buffer);
        else
            diffuser.buffer[0] = 0.0f;
    }
}

void FeedbackReverb::reset (float size)
{
    dampStates.fill (0.0f);
    modPhase = 0.0f;
    quietWrites = longestLine();
    smoothedSize = size;
}

float FeedbackReverb::process (const float* inL, const float* inR, float* outL, float* outR, int m,
                               const Settings& settings, double sampleRate) noexcept
{
    const auto srf = (float) sampleRate;

    const float g = settings.diffusion;
    const float decaySeconds = std::max (settings.decaySeconds, 0.2f);
    const float mod = settings.modulation;
    const float wet = settings.wet;

    const float cD = lowpassCoefficient (settings.dampHz, srf);
    const float preSamples = std::max (settings.preDelaySeconds * srf, 2.0f);

    onePoleStep (smoothedSize, settings.size, 0.05f);
    const float increment = (float) (1.0 / sampleRate) * 0.9f;

    // An empty network fed silence reads, feeds back and writes exact zeros: only the
    // modulation phase and the positions move.
    const bool silentInput = isSilentBlock (inL, m) && isSilentBlock (inR, m);
    if (silentInput && isEmpty() && std::isfinite (g) && std::isfinite (wet) && std::isfinite (cD)
        && std::isfinite (smoothedSize))
    {
        for (int j = 0; j < m; ++j)
            advanceRatePhase (modPhase, increment);

        preDelayLine.skipSilentWrites (m);
        for (auto& line : lines)
            line.skipSilentWrites (m);
        for (auto& diffuser : diffusers)
            diffuser.index = (int) (((int64_t) diffuser.index + std::max (m, 0)) % diffuser.length);

        std::fill_n (outL, std::max (m, 0), 0.0f);
        std::fill_n (outR, std::max (m, 0), 0.0f);
        return 0.0f;
    }

    // Per-line delay in samples and the gain that gives -60 dB after decaySeconds.
    // The gains stay as they were while the size and decay do (a settled glide stops moving).
    std::array<float, numLines> delays;
    const bool sameGains = smoothedSize == gainsSize && decaySeconds == gainsDecay;
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        delays[k] = smoothedSize * lineSeconds[k] * srf;
        if (! sameGains)
            lineGains[k] = std::pow (10.0f, -3.0f * smoothedSize * lineSeconds[k] / decaySeconds);
    }
    gainsSize = smoothedSize;
    gainsDecay = decaySeconds;
    const auto& gains = lineGains;

    // Taps of the delays that hold still for the block: the pre-delay and the unmodulated lines.
    const auto preTap = preDelayLine.tapFor (preSamples);
    std::array<CubicDelayLine::Tap, numLines> taps;
    for (size_t k = 0; k < (size_t) numLines; ++k)
        taps[k] = lines[k].tapFor (delays[k]);

    // Every line is read at least `shortest` samples back, so the reads of that many samples
    // less one touch nothing those samples write: they are made ahead, a run at a time.
    const float swing = std::abs (mod) * 14.0f;
    float shortest = *std::min_element (delays.begin(), delays.end()) - swing;
    if (! (shortest >= 2.0f))
        shortest = 2.0f;
    const int run = std::max (1, (int) std::min (shortest, (float) (maxRun + 1)) - 1);

    float peak = 0.0f;
    // The damping states in a local copy: stores to the outputs could otherwise alias them.
    auto damp = dampStates;

    // The lines run side by side when they move in step, as prepare leaves them.
    bool sideBySide = linesSideBySide;
    for (const auto& line : lines)
        sideBySide = sideBySide && line.mask == lines[0].mask && line.writeIndex == lines[0].writeIndex;

    for (int start = 0; start < m; start += run)
    {
        const int n = std::min (run, m - start);

        std::array<float, maxRun> phases, swings0, swings3;
        for (int j = 0; j < n; ++j)
        {
            advanceRatePhase (modPhase, increment);
            phases[(size_t) j] = modPhase;
        }
        const Swings swings { phases.data(), delays[0], delays[3], mod, swings0.data(), swings3.data(), n };
#if defined(__SSE2__)
        if (wideVectors && cpuHasAvx2())
            swingRunAvx2 (swings);
        else
#endif
            swingRun (swings);

        // The feed, a run at a time: the pre-delay written for the whole run, then read as each
        // sample would have read it just after its own write. Non-finite input reads as 0; finite
        // input passes unclamped (the graph already zeroes non-finite cable sums, this keeps a
        // direct NaN out of the network).
        std::array<float, maxRun> xL, xR, t;
        for (size_t j = 0; j < (size_t) n; ++j)
        {
            xL[j] = fast::finiteOrZero (inL[start + (int) j]); // volts
            xR[j] = fast::finiteOrZero (inR[start + (int) j]);
            t[j] = (xL[j] + xR[j]) * 0.1f;
        }
        preDelayLine.writeRun (t.data(), n);
        // Sample j reads as just after its own write: n - 1 - j writes earlier than now, which
        // is a tap n - 1 further back read j writes ahead.
        preDelayLine.readRun ({ preTap.back + n - 1, preTap.f }, t.data(), n);

        // Each diffuser over the run; a stretch that does not wrap touches every slot once.
        for (auto& diffuser : diffusers)
        {
            for (int done = 0; done < n;)
            {
                const int length = std::min (n - done, diffuser.length - diffuser.index);
                float* slots = diffuser.buffer.data() + diffuser.index;
#if defined(__SSE2__)
                if (wideVectors && cpuHasAvx2())
                    diffuseAvx2 (slots, t.data() + done, length, g);
                else
#endif
                    diffuse (slots, t.data() + done, length, g);
                done += length;
                diffuser.index += length;
                if (diffuser.index == diffuser.length)
                    diffuser.index = 0;
            }
        }

        // The network's wet outputs before scaling.
        std::array<float, maxRun> left, right;
        const RunFeed feed { swings0.data(), swings3.data(), t.data(), n };
        if (sideBySide)
            runLinesSideBySide (feed, taps, gains, cD, damp, left.data(), right.data());
        else
            runLinesOneByOne (feed, taps, gains, cD, damp, left.data(), right.data());

        const Mix mix { left.data(), right.data(), xL.data(), xR.data(), outL + start, outR + start, wet, n };
#if defined(__SSE2__)
        if (wideVectors && cpuHasAvx2())
            mixAvx2 (mix);
        else
#endif
            mixRun (mix);
        peak = std::max ({ peak, peakOf (left.data(), n), peakOf (right.data(), n) });
    }

    dampStates = damp;

    // Silent input that has written nothing but zeros for a whole line length leaves the lines
    // and the pre-delay empty.
    const int counted = std::min (m, longestLine());
    bool silentWrites = silentInput && preDelayLine.newestSilent (std::min (counted, preDelayLine.getLength()));
    for (const auto& line : lines)
        silentWrites = silentWrites && line.newestSilent (std::min (counted, line.getLength()));
    quietWrites = silentWrites ? std::min (quietWrites + counted, longestLine()) : 0;

    return peak;
}

void FeedbackReverb::runLinesOneByOne (const RunFeed& feed, const std::array<CubicDelayLine::Tap, numLines>& taps,
                                       const std::array<float, numLines>& gains, float cD,
                                       std::array<float, numLines>& damp, float* left, float* right) noexcept
{
    const int n = feed.count;

    // Lines 1 and 4 are modulated; the others read at their block's taps.
    std::array<std::array<float, maxRun>, numLines> y;
    for (size_t k = 0; k < (size_t) numLines; ++k)
        if (k != 0 && k != 3)
            lines[k].readRun (taps[k], y[k].data(), n);
    for (int j = 0; j < n; ++j)
    {
        y[0][(size_t) j] = lines[0].read (lines[0].tapFor (feed.swings0[j]), j);
        y[3][(size_t) j] = lines[3].read (lines[3].tapFor (feed.swings3[j]), j);
    }

    // Householder mixing: subtract a quarter of the sum (2 / 8 of it, doubled).
    // Each sample's sum in line order, the samples side by side.
    std::array<float, maxRun> quarterSums {};
    for (size_t k = 0; k < (size_t) numLines; ++k)
        for (size_t j = 0; j < (size_t) n; ++j)
            quarterSums[j] += y[k][j];
    for (size_t j = 0; j < (size_t) n; ++j)
        quarterSums[j] *= 0.25f;

    // The damping runs along each line, the lines side by side; the writes follow per line.
    std::array<std::array<float, maxRun>, numLines> w;
    for (size_t j = 0; j < (size_t) n; ++j)
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            const float z = onePoleStep (damp[k], y[k][j] - quarterSums[j], cD);
            w[k][j] = z * gains[k] + ((k & 1) == 0 ? 0.7f * feed.t[j] : -0.7f * feed.t[j]);
        }
    for (size_t k = 0; k < (size_t) numLines; ++k)
        for (size_t j = 0; j < (size_t) n; ++j)
            lines[k].write (w[k][j]);

    for (size_t j = 0; j < (size_t) n; ++j)
    {
        left[j] = (y[0][j] - y[2][j] + y[4][j] - y[6][j]) * 0.35f;
        right[j] = (y[1][j] - y[3][j] + y[5][j] - y[7][j]) * 0.35f;
    }
}

#if defined(__SSE2__)
namespace
{
// One run of the network with the lines side by side: what the per-sample loop reads and
// where it puts its results.
struct LinesRun
{
    std::array<const float*, FeedbackReverb::numLines> rings;
    std::array<int, FeedbackReverb::numLines> backs;
    std::array<float, FeedbackReverb::numLines> fractions;
    const int* back0; // per sample: the modulated taps of lines 1 and 4
    const int* back3;
    const float* f0;
    const float* f3;
    const float* t; // the diffused feed
    int n, mask, writeIndex;
    const float* gains;
    float cD;
    float* damp;           // 8 states, in and out
    float (*written)[8];   // per sample, what each line is written (the SSE2 path)
    float* const* targets; // the rings, written by the AVX2 path itself
    float* left;
    float* right;
};

#define TULVEX_REVERB_INLINE inline __attribute__ ((always_inline))

// The four samples around line k's read of sample j, as one row.
TULVEX_REVERB_INLINE __m128 readRow (const LinesRun& r, const int* backs, int k, int j) noexcept
{
    const int first = (r.writeIndex - 2 - backs[k] + j) & r.mask; // the oldest of the four
    const float* ring = r.rings[(size_t) k];
    return first <= r.mask - 3 ? _mm_loadu_ps (ring + first)
                               : _mm_setr_ps (ring[first], ring[(first + 1) & r.mask], ring[(first + 2) & r.mask],
                                              ring[(first + 3) & r.mask]);
}

// Mixing of one sample after the reads, on the low (lines 1..4) and high (5..8) halves: the
// Householder sum, and the outputs ((y0 - y2) + y4) - y6 and ((y1 - y3) + y5) - y7 in the
// order the lines would take them. Returns the quarter sum in every lane.
TULVEX_REVERB_INLINE __m128 mixSample (const LinesRun& r, __m128 yLo, __m128 yHi, int j) noexcept
{
    __m128 sum = _mm_add_ps (yLo, yHi);
    sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
    const __m128 quarter = _mm_mul_ss (sum, _mm_set1_ps (0.25f));

    const __m128 outs =
        _mm_mul_ps (_mm_sub_ps (_mm_add_ps (_mm_sub_ps (yLo, _mm_movehl_ps (yLo, yLo)), yHi), _mm_movehl_ps (yHi, yHi)),
                    _mm_set1_ps (0.35f));
    r.left[j] = _mm_cvtss_f32 (outs);
    r.right[j] = _mm_cvtss_f32 (_mm_shuffle_ps (outs, outs, 1));
    return _mm_shuffle_ps (quarter, quarter, 0);
}

// CubicDelayLine::interpolate, operation for operation, so each lane reads as the line would.
// One body for both vector widths: the 256-bit overload below must itself be compiled for AVX2
// (a function that takes 256-bit vectors by value needs that calling convention).
#define TULVEX_REVERB_CUBIC(V)                                                                                         \
    const V a = o.sub (o.add (o.sub (xm1, o.mul (o.splat (2.5f), x0)), o.mul (o.splat (2.0f), x1)),                    \
                       o.mul (o.splat (0.5f), x2));                                                                    \
    const V b = o.add (o.mul (o.splat (1.5f), o.sub (x0, x1)), o.mul (o.splat (0.5f), o.sub (x2, xm1)));               \
    const V c = o.add (o.mul (o.add (a, o.mul (b, f)), f), o.mul (o.splat (0.5f), o.sub (x1, xm1)));                   \
    return o.add (o.mul (c, f), x0);

template <typename V, typename Ops>
TULVEX_REVERB_INLINE V interpolate (V xm1, V x0, V x1, V x2, V f, const Ops& o) noexcept
{
    TULVEX_REVERB_CUBIC (V)
}

struct Ops128
{
    static __m128 add (__m128 a, __m128 b) noexcept { return _mm_add_ps (a, b); }
    static __m128 sub (__m128 a, __m128 b) noexcept { return _mm_sub_ps (a, b); }
    static __m128 mul (__m128 a, __m128 b) noexcept { return _mm_mul_ps (a, b); }
    static __m128 splat (float x) noexcept { return _mm_set1_ps (x); }
};

// Four lines to a vector: two vectors per step.
void runLinesSse2 (const LinesRun& r) noexcept
{
    const Ops128 o;
    const __m128 gainsLo = _mm_loadu_ps (r.gains), gainsHi = _mm_loadu_ps (r.gains + 4);
    const __m128 feedSigns = _mm_setr_ps (0.7f, -0.7f, 0.7f, -0.7f);
    const __m128 coefficient = _mm_set1_ps (r.cD);
    __m128 dampLo = _mm_loadu_ps (r.damp), dampHi = _mm_loadu_ps (r.damp + 4);
    auto backs = r.backs;
    const __m128 fHi = _mm_loadu_ps (r.fractions.data() + 4);

    for (int j = 0; j < r.n; ++j)
    {
        backs[0] = r.back0[j];
        backs[3] = r.back3[j];
        __m128 rows[8];
        for (int k = 0; k < 8; ++k)
            rows[k] = readRow (r, backs.data(), k, j);
        _MM_TRANSPOSE4_PS (rows[0], rows[1], rows[2], rows[3]);
        _MM_TRANSPOSE4_PS (rows[4], rows[5], rows[6], rows[7]);

        const __m128 fLo = _mm_setr_ps (r.f0[j], r.fractions[1], r.fractions[2], r.f3[j]);
        const __m128 yLo = interpolate (rows[0], rows[1], rows[2], rows[3], fLo, o);
        const __m128 yHi = interpolate (rows[4], rows[5], rows[6], rows[7], fHi, o);
        const __m128 quarterSum = mixSample (r, yLo, yHi, j);

        dampLo = _mm_add_ps (dampLo, _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (yLo, quarterSum), dampLo), coefficient));
        dampHi = _mm_add_ps (dampHi, _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (yHi, quarterSum), dampHi), coefficient));
        const __m128 fed = _mm_mul_ps (feedSigns, _mm_set1_ps (r.t[j]));
        _mm_store_ps (r.written[j], _mm_add_ps (_mm_mul_ps (dampLo, gainsLo), fed));
        _mm_store_ps (r.written[j] + 4, _mm_add_ps (_mm_mul_ps (dampHi, gainsHi), fed));
    }
    _mm_storeu_ps (r.damp, dampLo);
    _mm_storeu_ps (r.damp + 4, dampHi);
}

struct Ops256
{
    __attribute__ ((target ("avx2"))) static __m256 add (__m256 a, __m256 b) noexcept { return _mm256_add_ps (a, b); }
    __attribute__ ((target ("avx2"))) static __m256 sub (__m256 a, __m256 b) noexcept { return _mm256_sub_ps (a, b); }
    __attribute__ ((target ("avx2"))) static __m256 mul (__m256 a, __m256 b) noexcept { return _mm256_mul_ps (a, b); }
    __attribute__ ((target ("avx2"))) static __m256 splat (float x) noexcept { return _mm256_set1_ps (x); }
};

// All eight lines in one vector; the same operations lane for lane, so the same samples.
__attribute__ ((target ("avx2"))) TULVEX_REVERB_INLINE __m256 interpolate (__m256 xm1, __m256 x0, __m256 x1, __m256 x2,
                                                                           __m256 f, const Ops256& o) noexcept
{
    TULVEX_REVERB_CUBIC (__m256)
}
#undef TULVEX_REVERB_CUBIC

// Longest run the side-by-side paths take.
constexpr int runCapacity = 64;

// Line k's reads of the run along time, eight samples to a vector, each lane as the line's own
// read: at the fixed tap where the line is not modulated, at the per-sample taps where it is.
__attribute__ ((target ("avx2"))) void readLineAlongTime (const LinesRun& r, int k, const int* perSampleBacks,
                                                          const float* perSampleFractions, float* y) noexcept
{
    const Ops256 o;
    const float* ring = r.rings[(size_t) k];
    const int n = r.n;
    int j = 0;
    if (perSampleBacks == nullptr)
    {
        const int first = (r.writeIndex - 2 - r.backs[(size_t) k]) & r.mask;
        const float fraction = r.fractions[(size_t) k];
        if (first + n + 3 <= r.mask + 1)
        {
            const float* x = ring + first;
            const __m256 f = _mm256_set1_ps (fraction);
            // The last eight end at the run's end, overlapping the ones before: a read made
            // twice gives the same value twice.
            for (int end = 8; end - 8 < n && n >= 8; end += 8)
            {
                j = std::min (end, n) - 8;
                const __m256 xm1 = _mm256_loadu_ps (x + j), x0 = _mm256_loadu_ps (x + j + 1);
                const __m256 x1 = _mm256_loadu_ps (x + j + 2), x2 = _mm256_loadu_ps (x + j + 3);
                _mm256_storeu_ps (y + j, interpolate (xm1, x0, x1, x2, f, o));
                j += 8;
            }
        }
        for (; j < n; ++j)
        {
            const int at = (first + j) & r.mask;
            y[j] = CubicDelayLine::interpolate (ring[at], ring[(at + 1) & r.mask], ring[(at + 2) & r.mask],
                                                ring[(at + 3) & r.mask], fraction);
        }
        return;
    }

    const __m256i mask = _mm256_set1_epi32 (r.mask);
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256i lanes = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    for (int end = 8; end - 8 < n && n >= 8; end += 8)
    {
        j = std::min (end, n) - 8; // the last eight overlap the ones before, as above
        const __m256i at = _mm256_add_epi32 (_mm256_set1_epi32 (r.writeIndex - 2 + j), lanes);
        const __m256i i0 = _mm256_and_si256 (
            _mm256_sub_epi32 (at, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (perSampleBacks + j))), mask);
        const __m256i i1 = _mm256_and_si256 (_mm256_add_epi32 (i0, one), mask);
        const __m256i i2 = _mm256_and_si256 (_mm256_add_epi32 (i1, one), mask);
        const __m256i i3 = _mm256_and_si256 (_mm256_add_epi32 (i2, one), mask);
        _mm256_storeu_ps (y + j, interpolate (_mm256_i32gather_ps (ring, i0, 4), _mm256_i32gather_ps (ring, i1, 4),
                                              _mm256_i32gather_ps (ring, i2, 4), _mm256_i32gather_ps (ring, i3, 4),
                                              _mm256_loadu_ps (perSampleFractions + j), o));
        j += 8;
    }
    for (; j < n; ++j)
    {
        const int at = (r.writeIndex - 2 - perSampleBacks[j] + j) & r.mask;
        y[j] = CubicDelayLine::interpolate (ring[at], ring[(at + 1) & r.mask], ring[(at + 2) & r.mask],
                                            ring[(at + 3) & r.mask], perSampleFractions[j]);
    }
}

// Eight rows of eight turned into eight columns: out[i][k] = in[k][i].
__attribute__ ((target ("avx2"))) TULVEX_REVERB_INLINE void transpose8 (__m256 (&v)[8]) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps (v[0], v[1]), t1 = _mm256_unpackhi_ps (v[0], v[1]);
    const __m256 t2 = _mm256_unpacklo_ps (v[2], v[3]), t3 = _mm256_unpackhi_ps (v[2], v[3]);
    const __m256 t4 = _mm256_unpacklo_ps (v[4], v[5]), t5 = _mm256_unpackhi_ps (v[4], v[5]);
    const __m256 t6 = _mm256_unpacklo_ps (v[6], v[7]), t7 = _mm256_unpackhi_ps (v[6], v[7]);
    const __m256 s0 = _mm256_shuffle_ps (t0, t2, 0x44), s1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const __m256 s2 = _mm256_shuffle_ps (t1, t3, 0x44), s3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const __m256 s4 = _mm256_shuffle_ps (t4, t6, 0x44), s5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const __m256 s6 = _mm256_shuffle_ps (t5, t7, 0x44), s7 = _mm256_shuffle_ps (t5, t7, 0xee);
    v[0] = _mm256_permute2f128_ps (s0, s4, 0x20);
    v[1] = _mm256_permute2f128_ps (s1, s5, 0x20);
    v[2] = _mm256_permute2f128_ps (s2, s6, 0x20);
    v[3] = _mm256_permute2f128_ps (s3, s7, 0x20);
    v[4] = _mm256_permute2f128_ps (s0, s4, 0x31);
    v[5] = _mm256_permute2f128_ps (s1, s5, 0x31);
    v[6] = _mm256_permute2f128_ps (s2, s6, 0x31);
    v[7] = _mm256_permute2f128_ps (s3, s7, 0x31);
}

// The split of one tap delay (in samples, a float) as tapFor makes it, eight delays to a vector.
// minps and maxps give their second operand for NaN: the delay passes the first step as NaN and
// leaves the second as 2, as the scalar comparisons do.
__attribute__ ((target ("avx2"))) TULVEX_REVERB_INLINE void splitEight (const float* delays, __m256 longest, int* back,
                                                                        float* f) noexcept
{
    const __m256 d = _mm256_max_ps (_mm256_min_ps (longest, _mm256_loadu_ps (delays)), _mm256_set1_ps (2.0f));
    const __m256i whole = _mm256_cvttps_epi32 (d); // d >= 2, so truncation is floor
    const __m256 part = _mm256_sub_ps (d, _mm256_cvtepi32_ps (whole));
    const __m256 above = _mm256_cmp_ps (part, _mm256_setzero_ps(), _CMP_GT_OQ);
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (back), _mm256_sub_epi32 (whole, _mm256_castps_si256 (above)));
    _mm256_storeu_ps (f, _mm256_and_ps (above, _mm256_sub_ps (_mm256_set1_ps (1.0f), part)));
}

// The modulated taps of lines 1 and 4 for the run's leading multiple of eight samples; returns
// how many it split.
__attribute__ ((target ("avx2"))) int splitTapsAvx2 (const float* swings0, const float* swings3, int n, float longest,
                                                     int* back0, float* f0, int* back3, float* f3) noexcept
{
    const __m256 top = _mm256_set1_ps (longest);
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        splitEight (swings0 + j, top, back0 + j, f0 + j);
        splitEight (swings3 + j, top, back3 + j, f3 + j);
    }
    return j;
}

// All eight lines with AVX2: the reads and the mixing run along time, eight samples to a vector;
// only the damping, a recurrence in time, runs across the lines, sample by sample. Every value
// comes from the same operations in the same order as runLinesSse2's, so the samples are the same.
__attribute__ ((target ("avx2"))) void runLinesAvx2 (const LinesRun& r) noexcept
{
    const int n = r.n;
    alignas (32) float y[8][runCapacity];
    for (int k = 0; k < 8; ++k)
    {
        const bool modulated = k == 0 || k == 3;
        readLineAlongTime (r, k, modulated ? (k == 0 ? r.back0 : r.back3) : nullptr,
                           modulated ? (k == 0 ? r.f0 : r.f3) : nullptr, y[k]);
    }

    // The Householder quarter sum and the outputs, in mixSample's order of operations; then each
    // line's read less the quarter sum, what the damping takes in.
    alignas (32) float e[8][runCapacity];
    int j = 0;
    for (int end = 8; end - 8 < n && n >= 8; end += 8)
    {
        j = std::min (end, n) - 8; // the last eight overlap the ones before, as above
        __m256 v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = _mm256_loadu_ps (y[k] + j);
        const __m256 sum = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (v[0], v[4]), _mm256_add_ps (v[2], v[6])),
                                          _mm256_add_ps (_mm256_add_ps (v[1], v[5]), _mm256_add_ps (v[3], v[7])));
        const __m256 quarter = _mm256_mul_ps (sum, _mm256_set1_ps (0.25f));
        const __m256 scale = _mm256_set1_ps (0.35f);
        _mm256_storeu_ps (
            r.left + j, _mm256_mul_ps (_mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (v[0], v[2]), v[4]), v[6]), scale));
        _mm256_storeu_ps (
            r.right + j, _mm256_mul_ps (_mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (v[1], v[3]), v[5]), v[7]), scale));
        for (int k = 0; k < 8; ++k)
            _mm256_storeu_ps (e[k] + j, _mm256_sub_ps (v[k], quarter));
        j += 8;
    }
    for (; j < n; ++j)
    {
        float v[8];
        for (int k = 0; k < 8; ++k)
            v[k] = y[k][j];
        const float quarter = (((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]))) * 0.25f;
        r.left[j] = (((v[0] - v[2]) + v[4]) - v[6]) * 0.35f;
        r.right[j] = (((v[1] - v[3]) + v[5]) - v[7]) * 0.35f;
        for (int k = 0; k < 8; ++k)
            e[k][j] = v[k] - quarter;
    }

    // The damping, sample by sample with the lines side by side, and what each line is written.
    const __m256 gains = _mm256_loadu_ps (r.gains);
    const __m256 feedSigns = _mm256_setr_ps (0.7f, -0.7f, 0.7f, -0.7f, 0.7f, -0.7f, 0.7f, -0.7f);
    const __m256 coefficient = _mm256_set1_ps (r.cD);
    __m256 damp = _mm256_loadu_ps (r.damp);
    for (j = 0; j < n;)
    {
        __m256 columns[8];
        const int count = std::min (8, n - j);
        if (count == 8)
        {
            for (int k = 0; k < 8; ++k)
                columns[k] = _mm256_load_ps (e[k] + j);
            transpose8 (columns);
        }
        else
        {
            for (int i = 0; i < count; ++i)
                columns[i] = _mm256_setr_ps (e[0][j + i], e[1][j + i], e[2][j + i], e[3][j + i], e[4][j + i],
                                             e[5][j + i], e[6][j + i], e[7][j + i]);
        }
        const int at = (r.writeIndex + j) & r.mask;
        for (int i = 0; i < count; ++i)
        {
            damp = _mm256_add_ps (damp, _mm256_mul_ps (_mm256_sub_ps (columns[i], damp), coefficient));
            const __m256 fed = _mm256_mul_ps (feedSigns, _mm256_set1_ps (r.t[j + i]));
            columns[i] = _mm256_add_ps (_mm256_mul_ps (damp, gains), fed);
        }

        // The writes (nothing in the run read them): eight samples of each line stored whole
        // where the ring does not wrap.
        if (count == 8 && at + 8 <= r.mask + 1)
        {
            transpose8 (columns);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps (r.targets[k] + at, columns[k]);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                alignas (32) float lanes[8];
                _mm256_store_ps (lanes, columns[i]);
                for (int k = 0; k < 8; ++k)
                    r.targets[k][(at + i) & r.mask] = lanes[k];
            }
        }
        j += count;
    }
    _mm256_storeu_ps (r.damp, damp);
}

#undef TULVEX_REVERB_INLINE
} // namespace
#endif

void FeedbackReverb::runLinesSideBySide (const RunFeed& feed, const std::array<CubicDelayLine::Tap, numLines>& taps,
                                         const std::array<float, numLines>& gains, float cD,
                                         std::array<float, numLines>& damp, float* left, float* right) noexcept
{
#if defined(__SSE2__)
    const int n = feed.count;
    const int mask = lines[0].mask;
    const int writeIndex = lines[0].writeIndex;

    // The modulated taps of lines 1 and 4 for every sample of the run, as tapFor gives them
    // (the delay is a float, so its whole and fractional parts are exact in float too).
    std::array<int, maxRun> back0, back3;
    std::array<float, maxRun> f0, f3;
    int j = 0;
    if (cpuHasAvx2() && wideVectors)
        j = splitTapsAvx2 (feed.swings0, feed.swings3, n, (float) (mask + 1 - 6), back0.data(), f0.data(), back3.data(),
                           f3.data());
    for (; j < n; ++j)
    {
        const auto tap0 = lines[0].tapFor (feed.swings0[j]), tap3 = lines[3].tapFor (feed.swings3[j]);
        back0[(size_t) j] = tap0.back;
        f0[(size_t) j] = tap0.f;
        back3[(size_t) j] = tap3.back;
        f3[(size_t) j] = tap3.f;
    }

    static_assert (maxRun <= runCapacity);
    alignas (32) float written[maxRun][numLines];
    LinesRun r {};
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        r.rings[k] = lines[k].ring.data();
        r.backs[k] = taps[k].back;
        r.fractions[k] = taps[k].f;
    }
    r.back0 = back0.data();
    r.back3 = back3.data();
    r.f0 = f0.data();
    r.f3 = f3.data();
    r.t = feed.t;
    r.n = n;
    r.mask = mask;
    r.writeIndex = writeIndex;
    r.gains = gains.data();
    r.cD = cD;
    r.damp = damp.data();
    r.written = written;
    r.left = left;
    r.right = right;
    std::array<float*, numLines> targets;
    for (size_t k = 0; k < (size_t) numLines; ++k)
        targets[k] = lines[k].ring.data();
    r.targets = targets.data();

    if (cpuHasAvx2() && wideVectors)
    {
        runLinesAvx2 (r);
        for (auto& line : lines)
            line.writeIndex = (writeIndex + n) & mask;
        return;
    }

    runLinesSse2 (r);

    // The run's writes (nothing in the run read them): four samples of four lines at a time
    // turned into four samples of each line, stored whole where the ring does not wrap.
    j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const int at = (writeIndex + j) & mask;
        for (int half = 0; half < numLines; half += 4)
        {
            __m128 r0 = _mm_load_ps (written[j] + half), r1 = _mm_load_ps (written[j + 1] + half),
                   r2 = _mm_load_ps (written[j + 2] + half), r3 = _mm_load_ps (written[j + 3] + half);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            const __m128 perLine[4] { r0, r1, r2, r3 };
            for (int k = 0; k < 4; ++k)
            {
                float* ring = targets[(size_t) (half + k)];
                if (at <= mask - 3)
                    _mm_storeu_ps (ring + at, perLine[k]);
                else
                    for (int i = 0; i < 4; ++i)
                        ring[(at + i) & mask] = written[j + i][half + k];
            }
        }
    }
    for (; j < n; ++j)
        for (size_t k = 0; k < (size_t) numLines; ++k)
            targets[k][(writeIndex + j) & mask] = written[j][k];
    for (auto& line : lines)
        line.writeIndex = (writeIndex + n) & mask;
#else
    runLinesOneByOne (feed, taps, gains, cD, damp, left, right);
#endif
}

int FeedbackReverb::longestLine() const noexcept
{
    int longest = preDelayLine.getLength();
    for (const auto& line : lines)
        longest = std::max (longest, line.getLength());
    return longest;
}

bool FeedbackReverb::isEmpty() const noexcept
{
    if (quietWrites < longestLine())
        return false;

    for (const auto state : dampStates)
        if (state != 0.0f)
            return false;

    for (const auto& diffuser : diffusers)
        if (! isSilentBlock (diffuser.buffer.data(), (int) diffuser.buffer.size()))
            return false;

    return true;
}

} // namespace tulvex::dsp
