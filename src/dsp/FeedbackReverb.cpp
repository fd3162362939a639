#include "dsp/FeedbackReverb.h"

#include "dsp/BlockChecks.h"

#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include "dsp/OnePole.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

namespace
{
// Longest run of samples whose line reads are made together.
constexpr int maxRun = 64;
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
    // Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
    // non-finite cable sums, this keeps a direct NaN out of the network).
    constexpr float noClamp = std::numeric_limits<float>::max();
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
    std::array<float, numLines> delays;
    std::array<float, numLines> gains;
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        delays[k] = smoothedSize * lineSeconds[k] * srf;
        gains[k] = std::pow (10.0f, -3.0f * smoothedSize * lineSeconds[k] / decaySeconds);
    }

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
    const int run = std::min (maxRun, std::max (1, (int) std::min (shortest, (float) maxRun) - 1));

    float peak = 0.0f;
    // The damping states in a local copy: stores to the outputs could otherwise alias them.
    auto damp = dampStates;

    for (int start = 0; start < m; start += run)
    {
        const int n = std::min (run, m - start);

        // Lines 1 and 4 are modulated; the others read at their block's taps.
        std::array<std::array<float, maxRun>, numLines> y;
        for (size_t k = 0; k < (size_t) numLines; ++k)
            if (k != 0 && k != 3)
                lines[k].readRun (taps[k], y[k].data(), n);

        std::array<float, maxRun> phases, swings0, swings3;
        for (int j = 0; j < n; ++j)
        {
            advanceRatePhase (modPhase, increment);
            phases[(size_t) j] = modPhase;
        }
        for (size_t j = 0; j < (size_t) n; ++j)
        {
            swings0[j] = delays[0] + fast::sin2Pi (phases[j]) * mod * 14.0f;
            swings3[j] = delays[3] + fast::cos2Pi (phases[j]) * mod * 10.0f;
        }
        for (int j = 0; j < n; ++j)
        {
            y[0][(size_t) j] = lines[0].read (lines[0].tapFor (swings0[(size_t) j]), j);
            y[3][(size_t) j] = lines[3].read (lines[3].tapFor (swings3[(size_t) j]), j);
        }

        // The feed (non-finite input reads as 0), a run at a time: the pre-delay written for the
        // whole run, then read as each sample would have read it just after its own write.
        std::array<float, maxRun> xL, xR, t;
        for (size_t j = 0; j < (size_t) n; ++j)
        {
            xL[j] = guardInput (inL[start + (int) j], noClamp); // volts
            xR[j] = guardInput (inR[start + (int) j], noClamp);
        }
        for (size_t j = 0; j < (size_t) n; ++j)
            preDelayLine.write ((xL[j] + xR[j]) * 0.1f);
        for (int j = 0; j < n; ++j)
            t[(size_t) j] = preDelayLine.read (preTap, j + 1 - n);

        // Each diffuser over the run; a stretch that does not wrap touches every slot once.
        for (auto& diffuser : diffusers)
        {
            for (int done = 0; done < n;)
            {
                const int length = std::min (n - done, diffuser.length - diffuser.index);
                float* slots = diffuser.buffer.data() + diffuser.index;
                float* feed = t.data() + done;
                for (int j = 0; j < length; ++j)
                {
                    const float u = slots[j] - g * feed[j];
                    slots[j] = u * g + feed[j];
                    feed[j] = u;
                }
                done += length;
                diffuser.index += length;
                if (diffuser.index == diffuser.length)
                    diffuser.index = 0;
            }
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
                w[k][j] = z * gains[k] + ((k & 1) == 0 ? 0.7f * t[j] : -0.7f * t[j]);
            }
        for (size_t k = 0; k < (size_t) numLines; ++k)
            for (size_t j = 0; j < (size_t) n; ++j)
                lines[k].write (w[k][j]);

        for (size_t j = 0; j < (size_t) n; ++j)
        {
            const float left = (y[0][j] - y[2][j] + y[4][j] - y[6][j]) * 0.35f;
            const float right = (y[1][j] - y[3][j] + y[5][j] - y[7][j]) * 0.35f;
            outL[start + (int) j] = left * 5.0f * wet + (1.0f - wet) * xL[j];
            outR[start + (int) j] = right * 5.0f * wet + (1.0f - wet) * xR[j];

            peak = std::max (peak, std::max (std::abs (left), std::abs (right)));
        }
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
