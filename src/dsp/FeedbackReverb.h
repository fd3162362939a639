#pragma once

#include "dsp/CubicDelayLine.h"
#include <array>
#include <limits>
#include <vector>

namespace tulvex::dsp
{

// Stereo reverb: a mono feed through a pre-delay and four allpass diffusers into an eight-line
// feedback delay network with Householder mixing, per-line damping, gains from a reverberation
// time, a size factor on every line and a slow modulation of two lines. prepare allocates
// (message thread); process runs on the audio thread and never allocates.
class FeedbackReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr int numDiffusers = 4;

    // Network line lengths at size 1, in seconds, and diffuser lengths in milliseconds.
    static constexpr std::array<float, numLines> lineSeconds { 0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                                               0.0533f, 0.0613f, 0.0719f, 0.0833f };
    static constexpr std::array<double, numDiffusers> diffuserMilliseconds { 5.1, 7.9, 12.7, 15.7 };

    // A diffuser: an allpass around a plain delay of `length` samples, wrapped by comparison.
    struct Allpass
    {
        std::vector<float> buffer = std::vector<float> (1, 0.0f);
        int length = 1;
        int index = 0; // read and write position
    };

    struct Settings
    {
        float preDelaySeconds = 0.02f;
        float size = 1.0f;         // line-length factor 0.5..1.5
        float decaySeconds = 2.4f; // to -60 dB
        float dampHz = 5500.0f;
        float diffusion = 0.55f;  // allpass gain 0..0.7
        float modulation = 0.35f; // 0..1
        float wet = 1.0f;         // 0..1
    };

    // Sizes and clears every buffer for the rate: pre-delay 0.3 s, lines 0.25 s; the smoothed
    // size starts at `size`.
    void prepare (double sampleRate, float size);

    // Message thread, while nothing processes: every buffer sized for the rate and cleared
    // (allocates), or shrunk to its minimum (frees the memory; the network then must not run).
    void sizeBuffers (double sampleRate);
    void releaseBuffers();

    // Damping, modulation and the smoothed size back to their start; buffers are left as they are.
    void reset (float size);

    // Renders count samples of inL, inR (volts) into outL, outR; returns the block's largest
    // |wet output| before its 5 V scaling. The size glides 5 % of the way per call.
    float process (const float* inL, const float* inR, float* outL, float* outR, int count, const Settings& settings,
                   double sampleRate) noexcept;

    CubicDelayLine preDelayLine;
    std::array<CubicDelayLine, numLines> lines;
    std::array<Allpass, numDiffusers> diffusers;

    std::array<float, numLines> dampStates {}; // per-line damping lowpass
    float modPhase = 0.0f;                     // 0..1, 0.9 Hz
    float smoothedSize = 1.0f;                 // glides 5 % of the way per block

    // Each line's gain per pass and the size and decay time it was worked out for (NaN: none yet).
    std::array<float, numLines> lineGains {};
    float gainsSize = std::numeric_limits<float>::quiet_NaN();
    float gainsDecay = std::numeric_limits<float>::quiet_NaN();

    // The eight lines run as vectors across the lines (one read, mix, damping and write of all
    // eight per sample); false runs them one by one, the reference the vector path is held to.
    // The two differ only in the rounding of the mixing sum.
    bool linesSideBySide = true;
    // Where the processor has AVX2: with the lines side by side, their reads and mixing run along
    // time eight samples to a vector and the damping across all eight lines; the modulation,
    // diffusers and output mix run eight samples to a vector too. False keeps to SSE2 (two
    // vectors of four lines). Both give the same samples.
    bool wideVectors = true;

    // How many of the newest writes into the pre-delay and every line were exact zeros, at most
    // the longest length: at that count they hold only zeros.
    int quietWrites = 8;

private:
    static constexpr int maxRun = 64; // longest run of samples whose line reads are made together

    // What a run hands the network: the modulated delays of lines 1 and 4 and the diffused feed.
    struct RunFeed
    {
        const float* swings0;
        const float* swings3;
        const float* t;
        int count;
    };

    // The network over one run: reads, mixing, damping and writes; left and right get the wet
    // outputs before scaling.
    void runLinesOneByOne (const RunFeed& feed, const std::array<CubicDelayLine::Tap, numLines>& taps,
                           const std::array<float, numLines>& gains, float cD, std::array<float, numLines>& damp,
                           float* left, float* right) noexcept;
    void runLinesSideBySide (const RunFeed& feed, const std::array<CubicDelayLine::Tap, numLines>& taps,
                             const std::array<float, numLines>& gains, float cD, std::array<float, numLines>& damp,
                             float* left, float* right) noexcept;

    int longestLine() const noexcept;
    // Every buffer and damping state holds exact zeros.
    bool isEmpty() const noexcept;
};

} // namespace tulvex::dsp
