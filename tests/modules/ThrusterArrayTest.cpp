#include "modules/ThrusterArray.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>

namespace tulvex
{
namespace
{

using test::Signal;

constexpr int transient = 0;
constexpr int sustained = 1;
constexpr int cyclic = 2;

// Samples from the end of the attack until the 0.001 threshold: ln (1000) / 5 decay times.
const double endOfDecayFactor = std::log (1000.0) / 5.0;

struct Rig : test::ModuleRig<ThrusterArray>
{
    explicit Rig (double rate = 48000.0, int block = 64) : ModuleRig ("envA", rate, block) {}

    void set (int channel, const char* suffix, float value) { ModuleRig::set (juce::String (channel) + suffix, value); }

    // Renders `count` samples of channel 1 in blocks, continuing from `start` (the absolute index
    // the signals are read at).
    std::vector<float> render (int count, const Signal& gate = {}, const Signal& attackCv = {},
                               const Signal& decayCv = {}, int start = 0)
    {
        return record (count,
                       { { ThrusterArray::trig1, gate },
                         { ThrusterArray::attack1, attackCv },
                         { ThrusterArray::decay1, decayCv } },
                       start)[ThrusterArray::env1];
    }
};

// First index at or after `from` where the predicate holds, or -1.
int findFrom (const std::vector<float>& v, int from, const std::function<bool (float)>& predicate)
{
    for (int i = std::max (0, from); i < (int) v.size(); ++i)
        if (predicate (v[(size_t) i]))
            return i;

    return -1;
}

// Landmarks of one attack-decay cycle: the first sample at 10 V (peak), the last sample of that
// run at 10 V (holdEnd), the first sample below 10 e^-5 V after it and the first sample at 0 V.
struct Cycle
{
    int peak = -1;
    int holdEnd = -1;
    int belowEMinus5 = -1;
    int zero = -1;
};

Cycle measureCycle (const std::vector<float>& out, int from)
{
    Cycle cycle;
    cycle.peak = findFrom (out, from, [] (float v) { return v >= 10.0f; });

    if (cycle.peak < 0)
        return cycle;

    const int fall = findFrom (out, cycle.peak, [] (float v) { return v < 10.0f; });
    cycle.holdEnd = fall < 0 ? (int) out.size() - 1 : fall - 1;
    const auto threshold = (float) (10.0 * std::exp (-5.0));
    cycle.belowEMinus5 = findFrom (out, cycle.holdEnd, [threshold] (float v) { return v < threshold; });
    cycle.zero = findFrom (out, cycle.holdEnd, [] (float v) { return v == 0.0f; });
    return cycle;
}

// Float rounding of the per-sample step and multiplier moves long times by a fraction of a percent.
double tolerance (double expected)
{
    return 2.0 + 0.003 * expected;
}

TEST (ThrusterArray, TimesFollowModeAndTempoRatio)
{
    struct Case
    {
        const char* name;
        int mode;
        float attack; // seconds
        float decay;  // seconds
        float ratio;
        double sampleRate;
        int blockSize;
    };

    const Case cases[] {
        { "transient", transient, 0.01f, 0.05f, 1.0f, 48000.0, 64 },
        { "sustained defaults", sustained, 0.003f, 0.35f, 1.0f, 48000.0, 512 },
        { "cyclic, one-sample blocks", cyclic, 0.02f, 0.1f, 1.0f, 48000.0, 1 },
        { "transient at double tempo", transient, 0.01f, 0.05f, 2.0f, 48000.0, 64 },
        { "sustained at half tempo", sustained, 0.004f, 0.03f, 0.5f, 96000.0, 100 },
        { "cyclic at double tempo", cyclic, 0.02f, 0.1f, 2.0f, 44100.0, 37 },
        { "shortest times", sustained, 0.0005f, 0.002f, 1.0f, 192000.0, 256 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (tc.sampleRate, tc.blockSize);
        std::atomic<float> ratio { tc.ratio };
        rig.module.tempoRatio = &ratio;
        rig.set (1, ".mode", (float) tc.mode);
        rig.set (1, ".attack", tc.attack);
        rig.set (1, ".decay", tc.decay);

        const double attackSamples = tc.attack * tc.sampleRate / tc.ratio;
        const double decaySamples = tc.decay * tc.sampleRate / tc.ratio;
        const int gateLength = (int) attackSamples + (int) (0.01 * tc.sampleRate); // sustained: past the attack
        const int total = (int) (3.0 * attackSamples + 3.0 * decaySamples) + gateLength;

        const Signal gate = [&] (int i) -> float {
            if (tc.mode == transient)
                return i == 0 ? 10.0f : 0.0f; // a one-sample trigger
            if (tc.mode == sustained)
                return i < gateLength ? 10.0f : 0.0f;
            return 0.0f; // cyclic runs unpatched
        };

        const auto out = rig.render (total, gate);
        const auto cycle = measureCycle (out, 0);
        ASSERT_GE (cycle.peak, 0);
        ASSERT_GE (cycle.zero, 0);

        // Linear attack from 0 V: 10 V after a / ratio seconds, half-way at the half time.
        EXPECT_NEAR (cycle.peak + 1, attackSamples, tolerance (attackSamples));
        const auto half = (size_t) (attackSamples / 2);
        EXPECT_NEAR (out[half], 10.0 * (double) (half + 1) / attackSamples, 0.02);

        // Sustained holds 10 V while the gate is high; the other modes turn round at once.
        if (tc.mode == sustained)
        {
            EXPECT_EQ (cycle.holdEnd, gateLength);
        }
        else
        {
            EXPECT_EQ (cycle.holdEnd, cycle.peak);
        }

        // Exponential decay: e^-5 after d / ratio seconds, 0 after about 1.38 d / ratio.
        EXPECT_NEAR (cycle.belowEMinus5 - cycle.holdEnd, decaySamples, tolerance (decaySamples));
        EXPECT_NEAR (cycle.zero - cycle.holdEnd, endOfDecayFactor * decaySamples,
                     tolerance (endOfDecayFactor * decaySamples));

        const auto next = findFrom (out, cycle.zero, [] (float v) { return v > 0.0f; });

        if (tc.mode == cyclic)
        {
            // The loop starts again from 0 V: period about (a + 1.38 d) / ratio.
            const auto second = measureCycle (out, cycle.zero);
            ASSERT_GE (second.peak, 0);
            const double period = attackSamples + endOfDecayFactor * decaySamples;
            EXPECT_NEAR (second.peak - cycle.peak, period, tolerance (period));
        }
        else
        {
            EXPECT_EQ (next, -1) << "the envelope stays idle after its decay";
        }
    }
}

TEST (ThrusterArray, CvScalesTimesSampleBySample)
{
    constexpr double sr = 48000.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        float attack; // knob, seconds
        float decay;  // knob, seconds
        Signal attackCv;
        Signal decayCv;
        double attackSamples; // expected
        double decaySamples;  // expected, to 10 e^-5 V
    };

    const std::vector<Case> cases {
        { "no CV", 0.01f, 0.05f, {}, {}, 480.0, 2400.0 },
        { "+2 V doubles the attack", 0.01f, 0.05f, [] (int) { return 2.0f; }, {}, 960.0, 2400.0 },
        { "-2 V halves the decay", 0.01f, 0.05f, {}, [] (int) { return -2.0f; }, 480.0, 1200.0 },
        { "-20 V reads as -10 V", 0.1f, 0.05f, [] (int) { return -20.0f; }, {}, 0.1 / 32.0 * sr, 2400.0 },
        { "attack never below 0.5 ms", 0.001f, 0.05f, [] (int) { return -10.0f; }, {}, 0.0005 * sr, 2400.0 },
        { "decay never above 10 s", 0.01f, 1.0f, {}, [] (int) { return 10.0f; }, 480.0, 10.0 * sr },
        { "NaN reads as 0 V", 0.01f, 0.05f, [nan] (int) { return nan; }, [nan] (int) { return nan; }, 480.0, 2400.0 },
        // Half the level at the plain rate, the other half at half that rate.
        { "CV change mid-attack", 0.01f, 0.05f, [] (int i) { return i < 240 ? 0.0f : 2.0f; }, {}, 720.0, 2400.0 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (sr, 32);
        rig.set (1, ".mode", (float) transient);
        rig.set (1, ".attack", tc.attack);
        rig.set (1, ".decay", tc.decay);

        const int total = (int) (tc.attackSamples + 1.1 * tc.decaySamples) + 100;
        const auto out = rig.render (
            total, [] (int i) { return i == 0 ? 5.0f : 0.0f; }, tc.attackCv, tc.decayCv);
        const auto cycle = measureCycle (out, 0);

        EXPECT_NEAR (cycle.peak + 1, tc.attackSamples, tolerance (tc.attackSamples));
        EXPECT_NEAR (cycle.belowEMinus5 - cycle.holdEnd, tc.decaySamples, tolerance (tc.decaySamples));
    }
}

TEST (ThrusterArray, ManualGateJoinsTheTriggerInput)
{
    Rig rig (48000.0, 64);
    rig.set (1, ".mode", (float) sustained);
    rig.set (1, ".attack", 0.01f);
    rig.set (1, ".decay", 0.05f);
    const Signal high = [] (int) { return 10.0f; };
    int t = 0;
    auto render = [&] (int count, const Signal& gate = {}) {
        auto out = rig.render (count, gate, {}, {}, t);
        t += count;
        return out;
    };

    // Holding PULSE alone attacks and sustains, like a high gate; the LED shows the level.
    rig.module.manualGate[0] = true;
    auto out = render (960);
    EXPECT_NEAR (findFrom (out, 0, [] (float v) { return v >= 10.0f; }) + 1, 480, tolerance (480));
    EXPECT_FLOAT_EQ (out.back(), 10.0f);
    EXPECT_FLOAT_EQ (rig.module.ledLevels[0].load(), 1.0f);
    EXPECT_FLOAT_EQ (rig.module.ledLevels[1].load(), 0.0f) << "channels are independent";

    // A gate on the input while PULSE is held, then falling, is one gate: no release.
    out = render (200, high);
    const auto afterInput = render (200);
    out.insert (out.end(), afterInput.begin(), afterInput.end());

    for (auto v : out)
        ASSERT_FLOAT_EQ (v, 10.0f);

    // Letting go releases: the decay runs to 0 and the LED follows.
    rig.module.manualGate[0] = false;
    out = render (4000);
    const auto release = measureCycle (out, 0);
    EXPECT_EQ (release.holdEnd, 0);
    EXPECT_NEAR (release.belowEMinus5 - release.holdEnd, 2400, tolerance (2400));
    EXPECT_FLOAT_EQ (out.back(), 0.0f);
    EXPECT_FLOAT_EQ (rig.module.ledLevels[0].load(), 0.0f);

    // Transient: pressing PULSE while the input is already high is no new edge.
    rig.set (1, ".mode", (float) transient);
    out = render (1000, high);
    const auto peak = findFrom (out, 0, [] (float v) { return v >= 10.0f; });
    ASSERT_GE (peak, 0);
    rig.module.manualGate[0] = true;
    const auto during = render (500, high);
    EXPECT_LT (during.front(), out.back()) << "the decay goes on";
    EXPECT_LT (during.back(), during.front());

    // Releasing the input and then pressing PULSE anew is an edge: the attack restarts.
    render (1);
    rig.module.manualGate[0] = false;
    render (1);
    rig.module.manualGate[0] = true;
    const auto again = render (64);
    EXPECT_GT (again.back(), again.front());
}

TEST (ThrusterArray, GatesShapeTheEnvelopeWithoutJumps)
{
    const Signal noCv {};

    {
        SCOPED_TRACE ("sustained gate shorter than the attack");
        Rig rig (48000.0, 64);
        rig.set (1, ".mode", (float) sustained);
        rig.set (1, ".attack", 0.01f); // 480 samples to 10 V
        rig.set (1, ".decay", 0.05f);
        const auto out = rig.render (3000, [] (int i) { return i < 120 ? 10.0f : 0.0f; });
        const auto top = *std::max_element (out.begin(), out.end());
        EXPECT_NEAR (top, 2.5f, 0.05f);

        for (size_t i = 122; i < out.size(); ++i)
            ASSERT_LE (out[i], out[i - 1]) << i;
    }

    {
        SCOPED_TRACE ("retrigger during the decay");
        Rig rig (48000.0, 64);
        rig.set (1, ".mode", (float) transient);
        rig.set (1, ".attack", 0.01f);
        rig.set (1, ".decay", 0.05f);
        constexpr int retrigger = 480 + 1200;
        const auto out = rig.render (3000, [] (int i) { return (i == 0 || i == retrigger) ? 10.0f : 0.0f; });

        const float before = out[(size_t) retrigger - 1];
        ASSERT_GT (before, 0.5f);
        ASSERT_LT (before, 9.0f);
        EXPECT_GT (out[(size_t) retrigger], before) << "the attack starts from the present level";

        // The rest of the way up takes the matching share of the attack time.
        const auto peak = findFrom (out, retrigger, [] (float v) { return v >= 10.0f; });
        const double expected = (1.0 - before / 10.0) * 480.0;
        EXPECT_NEAR (peak + 1 - retrigger, expected, tolerance (expected));
    }

    {
        SCOPED_TRACE ("prepare keeps the envelope where it is");
        Rig rig (48000.0, 64);
        const Signal high = [] (int) { return 10.0f; };
        rig.render (1000, high);
        rig.module.prepare (96000.0, 128);
        rig.blockSize = 128;
        const auto out = rig.render (10, high, noCv, noCv, 1000);
        EXPECT_FLOAT_EQ (out.front(), 10.0f);
    }
}

TEST (ThrusterArray, OutputStaysFiniteAndInRangeAtExtremes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] { 1.0e30f, -inf, nan, inf, -1.0e30f, 0.0f, 10.0f };

    for (int mode : { transient, sustained, cyclic })
        for (double sr : { 44100.0, 192000.0 })
            for (int block : { 1, 37, 512 })
                for (float ratio : { 0.0f, 1.0f, 1000.0f })
                    for (float time : { 0.0005f, 10.0f })
                    {
                        SCOPED_TRACE (juce::String ("mode ") + juce::String (mode) + " sr " + juce::String (sr)
                                      + " block " + juce::String (block) + " ratio " + juce::String (ratio) + " time "
                                      + juce::String (time));
                        Rig rig (sr, block);
                        std::atomic<float> tempo { ratio };
                        rig.module.tempoRatio = &tempo;

                        for (int c = 1; c <= ThrusterArray::numChannels; ++c)
                        {
                            rig.set (c, ".mode", (float) mode);
                            rig.set (c, ".attack", time);
                            rig.set (c, ".decay", time);
                        }

                        const auto pick = [&wild] (int i) { return wild[(size_t) i % std::size (wild)]; };
                        const Signal gate = [pick] (int i) { return pick (i / 3); };
                        const Signal decayCv = [pick] (int i) { return pick (i + 2); };
                        const auto out = rig.render (2048, gate, pick, decayCv);

                        for (auto v : out)
                        {
                            ASSERT_TRUE (std::isfinite (v));
                            ASSERT_GE (v, 0.0f);
                            ASSERT_LE (v, 10.0f);
                        }

                        for (auto& led : rig.module.ledLevels)
                        {
                            ASSERT_GE (led.load(), 0.0f);
                            ASSERT_LE (led.load(), 1.0f);
                        }
                    }
}

} // namespace
} // namespace tulvex
