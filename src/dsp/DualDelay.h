#pragma once

#include "dsp/CubicDelayLine.h"

namespace tulvex::dsp
{

// Two delay lines A and B with glided times and time CVs, shared feedback with cross feed or
// ping-pong, a damped feedback path without its content below about 55 Hz, and a quadrature
// modulation of the read positions (sine on A, cosine on B). prepare allocates (message thread);
// process runs on the audio thread and never allocates.
class DualDelay
{
public:
    struct Settings
    {
        float targetA = 0.3f; // delay times before the CVs, seconds
        float targetB = 0.3f;
        float feedback = 0.45f; // 0..1.1
        float crossFeed = 0.3f; // 0..1, ignored by ping-pong
        float dampHz = 6000.0f;
        float modRateHz = 0.4f;
        float modDepthMs = 1.5f;
        float wet = 1.0f; // 0..1
        bool pingPong = false;
    };

    // Sizes both lines for 3 s at the rate (allocates only when the length changes) and clears
    // them; the glided times start at timeA and timeB seconds.
    void prepare (double sampleRate, float timeA, float timeB);

    // Message thread, while nothing processes: the lines alone, sized for 3 s at the rate and
    // cleared (allocates), or shrunk to their 8-sample minimum (frees the echo memory).
    void sizeLines (double sampleRate);
    void releaseLines();

    // Glided times, feedback filters and modulation back to their start for the rate; the lines
    // are left as they are.
    void reset (double sampleRate, float timeA, float timeB);

    // Renders count samples of inA, inB (volts) with time CVs tcvA, tcvB (10 % per volt) into
    // outA, outB. peakA and peakB receive the largest |wet line output| of the block, about 0..1.
    void process (const float* inA, const float* inB, const float* tcvA, const float* tcvB, float* outA, float* outB,
                  int count, const Settings& settings, double sampleRate, float& peakA, float& peakB) noexcept;

    // Target time in seconds: with sync on, the note division at the followed tempo (if above
    // 1 BPM) or else the tempo knob, held to 20..300 BPM; otherwise the time knob.
    static float targetTime (bool sync, double followedBpm, float tempoKnob, float division,
                             float knobSeconds) noexcept;

    // Echo memories of lines A and B, sized and released on the message thread only.
    CubicDelayLine lineA;
    CubicDelayLine lineB;

    // Glided delay times in seconds. Double, because a float stops gliding a few samples short
    // of its target at these tiny per-sample steps (tens of samples at 192 kHz).
    double smoothedTimeA = 0.3;
    double smoothedTimeB = 0.3;
    float glide = 1.0f; // per-sample coefficient of the 80 ms one-pole

    float modPhase = 0.0f; // 0..1, sine to A and cosine to B

    // Where the processor has AVX2: reads eight taps to a vector and runs the modulation and
    // saturation loops eight samples to a vector (false keeps to scalar reads and SSE2 loops);
    // both give the same samples.
    bool wideVectors = true;

    // How many of the newest writes of both lines were exact zeros, at most a line's length: a
    // line whose every slot was last written with 0 holds only zeros.
    int silentWrites = 8;
    bool linesEmpty() const noexcept { return silentWrites >= lineA.getLength() && silentWrites >= lineB.getLength(); }

    // Feedback filters per line: the damping lowpass and the 55 Hz lowpass subtracted from it.
    float dampStateA = 0.0f;
    float dcStateA = 0.0f;
    float dampStateB = 0.0f;
    float dcStateB = 0.0f;

private:
    // Moves both glided times on by n <= 64 samples of their CVs (steady: every sample of the
    // block equals the first); outA[j] and outB[j] are the times at sample j.
    void glideStretches (const float* cvA, const float* cvB, float targetA, float targetB, bool steadyA, bool steadyB,
                         double* outA, double* outB, int n) noexcept;
};

} // namespace tulvex::dsp
