#include "dsp/FeedbackReverb.h"

#include <gtest/gtest.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
    float peak = 0.0f;
};

Stereo render (const FeedbackReverb::Settings& settings, const std::vector<float>& inL, const std::vector<float>& inR)
{
    FeedbackReverb reverb;
    reverb.prepare (sampleRate, settings.size);
    Stereo s { std::vector<float> (inL.size()), std::vector<float> (inL.size()) };
    s.peak =
        reverb.process (inL.data(), inR.data(), s.left.data(), s.right.data(), (int) inL.size(), settings, sampleRate);
    return s;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

TEST (FeedbackReverb, FirstReflectionArrivesAfterPreDelayAndTheShortestLine)
{
    // No diffusion or modulation: each diffuser is then a plain delay (244 + 379 + 609 + 753 =
    // 1985 samples at 48 kHz), so an impulse reaches the left output through line 0 after the
    // pre-delay (480 samples), the diffusers, line 0 (0.0297 s x 48 kHz = 1425.6) and the one
    // sample between a line's write and its read; the right output's first line (line 1, 1780.8)
    // comes later.
    FeedbackReverb::Settings settings;
    settings.preDelaySeconds = 0.01f;
    settings.diffusion = 0.0f;
    settings.modulation = 0.0f;

    std::vector<float> impulse (5000, 0.0f);
    impulse[0] = 1.0f;
    const auto s = render (settings, impulse, impulse);

    // The first sample above a third of the direct reflection's size (5 x 0.35 x 0.7 x 0.2 V,
    // shared between two samples by the cubic read).
    const auto firstAbove = [] (const std::vector<float>& x) {
        const auto found = std::find_if (x.begin(), x.end(), [] (float v) { return std::abs (v) > 0.08f; });
        return (double) (found - x.begin());
    };
    EXPECT_NEAR (firstAbove (s.left), 480.0 + 1985.0 + 1425.6 + 1.0, 1.5);
    EXPECT_NEAR (firstAbove (s.right), 480.0 + 1985.0 + 1780.8 + 1.0, 1.5);
    for (size_t i = 0; i < 3885; ++i)
        ASSERT_EQ (s.left[i], 0.0f) << i;
}

TEST (FeedbackReverb, TailFallsSixtyDecibelsInTheDecayTime)
{
    FeedbackReverb::Settings settings;
    settings.decaySeconds = 1.0f;
    settings.dampHz = 16000.0f;
    settings.modulation = 0.0f;
    settings.preDelaySeconds = 0.0f;

    // A 20 ms noise burst, then the tail from 0.3 s to 1.3 s.
    std::vector<float> burst (72000, 0.0f);
    uint32_t seed = 1;
    for (size_t i = 0; i < 960; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        burst[i] = (float) (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    }

    const auto s = render (settings, burst, burst);
    const auto early = rms (s.left, 14400, 19200);
    const auto late = rms (s.left, 62400, 67200);
    EXPECT_NEAR (20.0 * std::log10 (late / early), -60.0, 6.0);
}

// A reverb that ran at one decay time and then at another falls at the new one, in 512-sample
// blocks: the burst and windows of the test above, after a first second at 0.3 s.
TEST (FeedbackReverb, ANewDecayTimeTakesEffectAtTheNextBlock)
{
    for (const float newDecay : { 1.0f, 2.0f })
    {
        FeedbackReverb::Settings settings;
        settings.decaySeconds = 0.3f;
        settings.dampHz = 16000.0f;
        settings.modulation = 0.0f;
        settings.preDelaySeconds = 0.0f;

        FeedbackReverb reverb;
        reverb.prepare (sampleRate, settings.size);
        const int count = 48000 + 72000;
        std::vector<float> in ((size_t) count, 0.0f), out ((size_t) count), right ((size_t) count);
        uint32_t seed = 1;
        for (size_t i = 0; i < 960; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            in[i] = in[i + 48000] = (float) (seed >> 8) / 16777216.0f * 2.0f - 1.0f;
        }
        for (int start = 0; start < count; start += 512)
        {
            if (start == 93 * 512) // the block the second burst starts in
                settings.decaySeconds = newDecay;
            const int n = std::min (512, count - start);
            reverb.process (in.data() + start, in.data() + start, out.data() + start, right.data() + start, n, settings,
                            sampleRate);
        }

        // One second apart: 60 dB down at 1 s, 30 dB at 2 s (at the old 0.3 s, 200 dB).
        const auto early = rms (out, 48000 + 14400, 48000 + 19200);
        const auto late = rms (out, 48000 + 62400, 48000 + 67200);
        EXPECT_NEAR (20.0 * std::log10 (late / early), -60.0 / newDecay, 6.0) << newDecay;
    }
}

TEST (FeedbackReverb, DryMixPassesTheInputAndNonFiniteInputStaysOut)
{
    FeedbackReverb::Settings settings;
    settings.wet = 0.0f;
    const std::vector<float> inL { 1.0f, -2.0f, 3.5f }, inR { 0.5f, 0.0f, -7.0f };
    const auto dry = render (settings, inL, inR);
    EXPECT_EQ (dry.left, inL);
    EXPECT_EQ (dry.right, inR);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    settings.wet = 1.0f;
    settings.decaySeconds = 20.0f;
    settings.diffusion = 0.7f;
    settings.modulation = 1.0f;
    std::vector<float> wild (48000);
    for (size_t i = 0; i < wild.size(); ++i)
        wild[i] = i % 7 == 0 ? nan : (i % 5 == 0 ? inf : (i & 1 ? 10.0f : -10.0f));
    const auto s = render (settings, wild, wild);
    for (size_t i = 0; i < wild.size(); ++i)
        ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << i;
    EXPECT_TRUE (std::isfinite (s.peak));
}

// A burst, a silence long enough for the short tail to die to exact zeros, and a second burst:
// the shortcut an empty network takes for silence must render what the full path renders (the
// copy that never takes it is told before every block that nothing was quiet).
TEST (FeedbackReverb, SilenceIntoAnEmptyNetworkRendersAsTheFullPath)
{
#if defined(__SSE__)
    // Denormals flushed to zero as on the audio thread, so the tail reaches exact zeros in time.
    const auto savedCsr = _mm_getcsr();
    _mm_setcsr (savedCsr | 0x8040);
#endif

    FeedbackReverb::Settings settings;
    settings.decaySeconds = 0.2f;
    settings.modulation = 0.8f;
    settings.preDelaySeconds = 0.01f;

    for (const int block : { 64, 512 })
    {
        FeedbackReverb shortcut, full;
        shortcut.prepare (sampleRate, settings.size);
        full.prepare (sampleRate, settings.size);

        const int count = (int) (6.0 * sampleRate) / 512 * 512;
        const int burst = (int) (0.05 * sampleRate);
        std::vector<float> in ((size_t) count, 0.0f);
        for (int i = 0; i < burst; ++i)
        {
            in[(size_t) i] = std::sin (0.031f * (float) i) * 3.0f;
            in[(size_t) (count - burst + i)] = std::sin (0.047f * (float) i) * 3.0f;
        }

        std::vector<float> aL ((size_t) block), aR ((size_t) block), bL ((size_t) block), bR ((size_t) block);
        bool wentQuiet = false;
        for (int start = 0; start + block <= count; start += block)
        {
            full.quietWrites = 0;
            const float* x = in.data() + start;
            const float peakA = shortcut.process (x, x, aL.data(), aR.data(), block, settings, sampleRate);
            const float peakB = full.process (x, x, bL.data(), bR.data(), block, settings, sampleRate);
            ASSERT_EQ (peakA, peakB) << "block " << block << " at " << start;
            for (size_t j = 0; j < (size_t) block; ++j)
            {
                ASSERT_NEAR (aL[j], bL[j], 1e-7f) << "block " << block << " at " << start + (int) j;
                ASSERT_NEAR (aR[j], bR[j], 1e-7f) << "block " << block << " at " << start + (int) j;
            }
            wentQuiet = wentQuiet || shortcut.quietWrites >= shortcut.preDelayLine.getLength();
        }

        EXPECT_TRUE (wentQuiet) << "the tail never reached exact zeros, so the shortcut went untested";
        EXPECT_EQ (shortcut.modPhase, full.modPhase);
    }
#if defined(__SSE__)
    _mm_setcsr (savedCsr);
#endif
}

// The network run as vectors across its eight lines against the same network run line by line:
// they may differ only in the rounding of the mixing sum, so every render stays within -100 dB
// of its own peak. Three seconds cover every line's reads across the ends of its ring.
TEST (FeedbackReverb, LinesSideBySideRenderAsTheLineByLineReference)
{
    struct Case
    {
        const char* name;
        float size, decaySeconds, modulation, diffusion, dampHz;
        int block;
    };
    const Case cases[] {
        { "defaults", 1.0f, 2.4f, 0.35f, 0.55f, 5500.0f, 512 },
        { "long, deep modulation, odd blocks", 1.5f, 20.0f, 1.0f, 0.7f, 12000.0f, 37 },
        { "small room, no modulation", 0.5f, 0.3f, 0.0f, 0.2f, 2000.0f, 64 },
        { "size gliding from 0.5 to 1.5", 0.5f, 4.0f, 0.6f, 0.55f, 8000.0f, 200 },
    };

    const int count = (int) (3.0 * sampleRate);
    std::vector<float> inL ((size_t) count), inR ((size_t) count);
    uint32_t noise = 1;
    for (int i = 0; i < count; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const float burst = (i / 4800) % 3 == 0 ? 4.0f : 0.0f; // 0.1 s on, 0.2 s off
        inL[(size_t) i] = burst * ((float) (noise >> 8) / 8388608.0f - 1.0f);
        inR[(size_t) i] = 3.0f * std::sin (0.013f * (float) i);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FeedbackReverb::Settings settings;
        settings.size = c.size;
        settings.decaySeconds = c.decaySeconds;
        settings.modulation = c.modulation;
        settings.diffusion = c.diffusion;
        settings.dampHz = c.dampHz;

        FeedbackReverb vector, narrow, reference;
        vector.prepare (sampleRate, c.size);
        narrow.prepare (sampleRate, c.size);
        reference.prepare (sampleRate, c.size);
        narrow.wideVectors = false; // four lines to a vector: the same samples as eight
        reference.linesSideBySide = false;
        if (std::string (c.name).find ("gliding") != std::string::npos)
            settings.size = 1.5f;

        std::vector<float> aL ((size_t) count), aR ((size_t) count), bL ((size_t) count), bR ((size_t) count);
        std::vector<float> nL ((size_t) count), nR ((size_t) count);
        float peakA = 0.0f, peakB = 0.0f;
        for (int start = 0; start < count; start += c.block)
        {
            const int n = std::min (c.block, count - start);
            const auto s = (size_t) start;
            peakA = std::max (peakA, vector.process (inL.data() + s, inR.data() + s, aL.data() + s, aR.data() + s, n,
                                                     settings, sampleRate));
            narrow.process (inL.data() + s, inR.data() + s, nL.data() + s, nR.data() + s, n, settings, sampleRate);
            peakB = std::max (peakB, reference.process (inL.data() + s, inR.data() + s, bL.data() + s, bR.data() + s, n,
                                                        settings, sampleRate));
        }

        float outputPeak = 0.0f, largestDifference = 0.0f;
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            outputPeak = std::max ({ outputPeak, std::abs (bL[i]), std::abs (bR[i]) });
            largestDifference = std::max ({ largestDifference, std::abs (aL[i] - bL[i]), std::abs (aR[i] - bR[i]) });
        }
        ASSERT_GT (outputPeak, 0.5f);
        EXPECT_EQ (nL, aL);
        EXPECT_EQ (nR, aR);
        EXPECT_LE (largestDifference, 1.0e-5f * outputPeak);
        EXPECT_NEAR (peakA, peakB, 1.0e-5f * peakB);
        for (size_t k = 0; k < (size_t) FeedbackReverb::numLines; ++k)
            EXPECT_EQ (vector.lines[k].writeIndex, reference.lines[k].writeIndex);
    }
}

} // namespace
} // namespace tulvex::dsp
