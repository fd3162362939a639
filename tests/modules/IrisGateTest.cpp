#include "modules/IrisGate.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace tulvex
{
namespace
{

using test::Signal;

constexpr int gateMode = dsp::LowPassGate::gate;
constexpr int comboMode = dsp::LowPassGate::combo;
constexpr int filterMode = dsp::LowPassGate::filter;

constexpr double pi = 3.14159265358979323846;

struct Rig : test::ModuleRig<IrisGate>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("lpgA", rate, block) {}

    void set (int channel, const char* suffix, float value) { ModuleRig::set (juce::String (channel) + suffix, value); }

    // Renders `count` samples of one channel (0-based) in blocks; signals are read at absolute
    // indices from `start`.
    std::vector<float> render (int channel, int count, const Signal& in, const Signal& cv = {}, int start = 0)
    {
        return record (count, { { IrisGate::in1 + channel, in }, { IrisGate::cv1 + channel, cv } },
                       start)[(size_t) (IrisGate::out1 + channel)];
    }

    // Peak amplitude of the channel's response to a sine of `amplitude` volts at `frequency`,
    // after half a second of settling, from the RMS over a whole number of periods.
    double sineAmplitude (int channel, double frequency, double amplitude, const Signal& cv = {})
    {
        const auto settle = (int) (0.5 * sampleRate);
        const auto periods = std::ceil (0.3 * frequency);
        const auto length = (int) std::lround (periods * sampleRate / frequency);
        const auto out = render (channel, settle + length, test::sine (amplitude, frequency, sampleRate), cv);
        return std::sqrt (2.0) * test::rms (out, settle, settle + length);
    }
};

// The two identical zero-delay one-poles with the prewarped coefficient g = tan (pi fc / sr):
// exactly -3 dB each at fc, so |H (f)| = 1 / (1 + (tan (pi f / sr) / g)^2) for the pair.
double lowpassGain (double frequency, double cutoff, double sampleRate)
{
    const auto ratio = std::tan (pi * frequency / sampleRate) / std::tan (pi * cutoff / sampleRate);
    return 1.0 / (1.0 + ratio * ratio);
}

// Cutoff for a control value d: 18 Hz closed, 18 * 2^9.3 Hz open, never above 0.45 sr.
double cutoffFor (double d, double sampleRate)
{
    return std::min (18.0 * std::pow (2.0, 9.3 * d), 0.45 * sampleRate);
}

constexpr double testAmplitude = 0.2; // volts: small enough that the output tanh stays linear

TEST (IrisGate, OpenLevelFollowsKnobPlusCv)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        float knob;
        float cv;
        double d; // the settled control value
    };

    const Case cases[] {
        { "fully open", 10.0f, 0.0f, 1.0 },
        { "half", 5.0f, 0.0f, 0.5 },
        { "closed", 0.0f, 0.0f, 0.0 },
        { "CV alone", 0.0f, 3.0f, 0.3 },
        { "CV adds to the knob", 4.0f, 2.5f, 0.65 },
        { "-10 V closes a full knob", 10.0f, -10.0f, 0.0 },
        { "the sum is clamped", 2.0f, 20.0f, 1.0 },
        { "NaN CV counts as 0 V", 7.0f, nan, 0.7 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);

        for (int channel : { 0, 3 })
        {
            Rig rig;
            rig.set (channel + 1, ".mode", (float) gateMode);
            rig.set (channel + 1, ".level", tc.knob);
            const float cv = tc.cv;

            // Gate mode scales by d squared at every frequency.
            const auto amplitude = rig.sineAmplitude (channel, 440.0, testAmplitude, [cv] (int) { return cv; });
            EXPECT_NEAR (amplitude, testAmplitude * tc.d * tc.d, 0.01 * testAmplitude * tc.d * tc.d + 1.0e-6);
            EXPECT_NEAR (rig.module.openness[(size_t) channel].load(), tc.d, 1.0e-4);

            for (size_t other = 0; other < IrisGate::numChannels; ++other)
            {
                if ((int) other != channel)
                {
                    EXPECT_EQ (rig.module.openness[other].load(), 0.0f) << "channels are independent";
                }
            }
        }
    }

    // A steady 5 V through the open gate meets the output's soft limit: 6 tanh (5 / 6) V.
    Rig rig;
    rig.set (1, ".mode", (float) gateMode);
    rig.set (1, ".level", 10.0f);
    const auto out = rig.render (0, 24000, [] (int) { return 5.0f; });
    EXPECT_NEAR (out.back(), 6.0 * std::tanh (5.0 / 6.0), 1.0e-3);
}

TEST (IrisGate, CutoffFollowsControlVoltage)
{
    struct Case
    {
        double sampleRate;
        float cv; // volts, knob at 0
    };

    // 2 V: about 65 Hz; 5 V: about 452 Hz; 7 V: about 1.6 kHz; 10 V: 11.3 kHz open, or the
    // 0.45 sr limit at 22.05 kHz.
    const Case cases[] {
        { 48000.0, 2.0f }, { 48000.0, 5.0f }, { 96000.0, 7.0f }, { 48000.0, 10.0f }, { 22050.0, 10.0f },
    };

    for (const auto& tc : cases)
    {
        const auto cutoff = cutoffFor (tc.cv * 0.1, tc.sampleRate);

        for (double multiple : { 0.25, 0.8, 1.0, 4.0 })
        {
            const auto frequency = cutoff * multiple;
            if (frequency >= 0.45 * tc.sampleRate)
                continue;

            SCOPED_TRACE (juce::String (tc.cv) + " V at " + juce::String (tc.sampleRate) + " Hz, "
                          + juce::String (frequency) + " Hz");
            Rig rig (tc.sampleRate);
            rig.set (2, ".mode", (float) filterMode);
            rig.set (2, ".level", 0.0f);
            const float cv = tc.cv;

            const Signal steady = [cv] (int) { return cv; };
            const auto gain = rig.sineAmplitude (1, frequency, testAmplitude, steady) / testAmplitude;
            const auto expected = lowpassGain (frequency, cutoff, tc.sampleRate);
            EXPECT_NEAR (gain, expected, 0.015 * expected) << "cutoff " << cutoff;

            if (multiple == 1.0)
            {
                EXPECT_NEAR (gain, 0.5, 0.01) << "-6 dB at the cutoff";
            }
        }
    }
}

TEST (IrisGate, ModesShapeTheSameOpeningDifferently)
{
    constexpr double sr = 48000.0;
    constexpr double d = 0.6; // knob 6, no CV
    const auto cutoff = cutoffFor (d, sr);

    struct Case
    {
        const char* name;
        int mode;
        std::function<double (double)> gain; // of frequency
    };

    const std::vector<Case> cases {
        { "Gate: level only", gateMode, [] (double) { return d * d; } },
        { "Combo: level and filter", comboMode,
          [cutoff] (double f) { return lowpassGain (f, cutoff, sr) * std::pow (d, 1.6); } },
        { "Filter: filter only", filterMode, [cutoff] (double f) { return lowpassGain (f, cutoff, sr); } },
    };

    for (const auto& tc : cases)
        for (double frequency : { 100.0, cutoff, 3000.0 })
        {
            SCOPED_TRACE (juce::String (tc.name) + " at " + juce::String (frequency) + " Hz");
            Rig rig (sr);
            rig.set (3, ".mode", (float) tc.mode);
            rig.set (3, ".level", 6.0f);

            const auto expected = tc.gain (frequency);
            EXPECT_NEAR (rig.sineAmplitude (2, frequency, testAmplitude) / testAmplitude, expected, 0.015 * expected);
        }

    // Defaults (level 0, Combo, nothing on the CV) are silent.
    Rig rig (sr);
    for (auto v : rig.render (0, 4800, [] (int i) { return 5.0f * (float) std::sin (i * 0.05); }))
        ASSERT_EQ (v, 0.0f);
}

TEST (IrisGate, OpensInMillisecondsAndClosesSlowerAsItDarkens)
{
    constexpr double sr = 48000.0;
    constexpr int msBlock = 48;
    Rig rig (sr, msBlock);
    rig.set (1, ".mode", (float) gateMode);

    // Openness is published per block: one reading per millisecond.
    auto opennessTrace = [&] (float cv, int milliseconds) {
        std::vector<float> trace;
        for (int ms = 0; ms < milliseconds; ++ms)
        {
            rig.render (0, msBlock, {}, [cv] (int) { return cv; });
            trace.push_back (rig.module.openness[0].load());
        }
        return trace;
    };
    auto msUntil = [] (const std::vector<float>& trace, const std::function<bool (float)>& reached) {
        for (size_t i = 0; i < trace.size(); ++i)
            if (reached (trace[i]))
                return (int) i + 1;
        return -1;
    };

    const auto opening = opennessTrace (10.0f, 200);
    const auto to90 = msUntil (opening, [] (float d) { return d >= 0.9f; });
    const auto to99 = msUntil (opening, [] (float d) { return d >= 0.99f; });
    EXPECT_GE (to90, 4);
    EXPECT_LE (to90, 12);
    EXPECT_LE (to99, 25) << "the slow stage follows within about 25 ms";

    const auto closing = opennessTrace (0.0f, 3000);
    int previousMark = 0;
    int previousHalving = 0;

    for (float level : { 0.5f, 0.25f, 0.125f })
    {
        const auto mark = msUntil (closing, [level] (float d) { return d <= level; });
        ASSERT_GT (mark, 0) << level;
        EXPECT_GT (mark - previousMark, previousHalving) << "each halving takes longer: " << level;
        previousHalving = mark - previousMark;
        previousMark = mark;
    }

    const auto to10 = msUntil (closing, [] (float d) { return d <= 0.1f; });
    EXPECT_GE (to10, 150);
    EXPECT_LE (to10, 500) << "closing takes a few hundred milliseconds";
    EXPECT_GT (to10, 10 * to90) << "closing is far slower than opening";

    // Nearly closed, the slow stage falls at 0.3 to 0.32 times its 0.18 s coefficient: a time
    // constant of about 0.57 to 0.6 s, so 0.01 to 0.001 takes about ln (10) times that.
    const auto to1Percent = msUntil (closing, [] (float d) { return d <= 0.01f; });
    const auto toTenthPercent = msUntil (closing, [] (float d) { return d <= 0.001f; });
    ASSERT_GT (toTenthPercent, 0);
    EXPECT_NEAR (toTenthPercent - to1Percent, std::log (10.0) * 0.18 / 0.31 * 1000.0, 100.0);
}

TEST (IrisGate, OutputStaysFiniteAndBoundedAtExtremes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float wildCv[] { 1.0e30f, -1.0e30f, nan, inf, -inf, 0.0f, 10.0f, -10.0f };

    for (int mode : { gateMode, comboMode, filterMode })
        for (double sr : { 44100.0, 96000.0, 192000.0 })
            for (int block : { 1, 37, 512 })
                for (float knob : { 0.0f, 10.0f })
                {
                    SCOPED_TRACE (juce::String ("mode ") + juce::String (mode) + " sr " + juce::String (sr) + " block "
                                  + juce::String (block) + " knob " + juce::String (knob));
                    Rig rig (sr, block);

                    for (int c = 1; c <= IrisGate::numChannels; ++c)
                    {
                        rig.set (c, ".mode", (float) mode);
                        rig.set (c, ".level", knob);
                    }

                    // Full-scale Nyquist square and huge finite spikes under a CV that jumps
                    // between extremes every few samples.
                    const Signal in = [] (int i) { return (i % 97 == 0) ? 1.0e6f : ((i & 1) ? 10.0f : -10.0f); };
                    const Signal cv = [&wildCv] (int i) { return wildCv[(size_t) (i / 5) % std::size (wildCv)]; };

                    for (int channel = 0; channel < IrisGate::numChannels; ++channel)
                        for (auto v : rig.render (channel, 4096, in, cv))
                        {
                            ASSERT_TRUE (std::isfinite (v));
                            ASSERT_LE (std::abs (v), 6.0f);
                        }

                    for (auto& value : rig.module.openness)
                    {
                        ASSERT_GE (value.load(), 0.0f);
                        ASSERT_LE (value.load(), 1.0f);
                    }
                }
}

} // namespace
} // namespace tulvex
