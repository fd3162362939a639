/*
 * Checks the Orbit step sequencer by rendering it through a rig that feeds clock, rate, glide and
 * stages inputs and records the cv and pulse outputs. The Rig constructor sets quant to 0 and
 * gives every stage k the voltage 0.5 k, so stageOf turns any cv sample back into the stage that
 * was playing. render carries a running position, so consecutive calls continue one timeline and
 * input functions see absolute sample indices. Each test sets parameters by name, renders, finds
 * trigger or gate runs with highRuns, and checks their starts, lengths and the stage played at
 * each start.
 */
#include "modules/Orbit.h"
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

using test::constant;
using test::HighRun;
using test::highRuns;
using test::pulsesAt;
using test::Signal;

// A float phase below 1 rounds each of the `period` additions by at most 2^-25.
double stepTolerance (double period)
{
    // 33554432 is 2^25, so the allowed drift grows with the square of the period: a 24000-sample
    // step gives 1 + 17.2, about 18.2 samples.
    return 1.0 + period * period / 33554432.0;
}

struct Rig : test::ModuleRig<Orbit>
{
    // Defaults to 48 kHz and 64-sample blocks; tests that vary either pass them here.
    explicit Rig (double rate = 48000.0, int block = 64) : ModuleRig ("rotA", rate, block)
    {
        set (".quant", 0.0f);

        // Stage k at k * 0.5 V, so the cv names the stage.
        for (int k = 1; k <= Orbit::numStages; ++k)
            set (".s" + juce::String (k), stageVolts (k));
    }

    // Stage 1 is 0.5 V and stage 12 is 6 V, which keeps every stage distinct under the rounding in
    // stageOf.
    static float stageVolts (int stage) { return 0.5f * (float) stage; }
    // Inverse of stageVolts: 1.5 V gives lround(3.0) = 3, and a cv a little off 1.5 V still rounds
    // to 3.
    static int stageOf (float cv) { return (int) std::lround (cv / 0.5f); }

    struct Output
    {
        std::vector<float> cv, pulse;
    };

    // Renders `count` samples in blocks; inputs are read at the absolute sample index.
    Output render (int count, const Signal& clock = {}, const Signal& rateCv = {}, const Signal& glideCv = {},
                   const Signal& stagesCv = {})
    {
        // Passing position as the start index lets a later render see inputs at their absolute
        // time rather than restarting at 0.
        const auto out = record (count,
                                 { { Orbit::clk, clock },
                                   { Orbit::rateCv, rateCv },
                                   { Orbit::glideCv, glideCv },
                                   { Orbit::stagesCv, stagesCv } },
                                 position);
        // Advancing here is what ties consecutive renders into one sequence; tests such as the
        // reset check rely on it.
        position += count;
        // Only the cv and pulse outputs are kept; every other output of the recording is dropped.
        return { out[Orbit::cvOut], out[Orbit::pulseOut] };
    }

    int position = 0;
};

// Each case sets a knob rate, a constant rate CV and a tempo ratio, then expects six evenly spaced
// triggers at the resulting period; 1.2 V per octave, so 3.6 V is a factor of 8.
TEST (Orbit, RateCvScalesTheStepRate)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float knob; // Hz
        float cv;   // volts
        float ratio;
        double factor; // expected rate over the knob, or 0 for a clamped rate
        double clampedHz;
        double sampleRate;
        int blockSize;
    };

    const Case cases[] {
        { "no CV", 2.0f, 0.0f, 1.0f, 1.0, 0.0, 48000.0, 64 },
        { "+1.2 V doubles", 2.0f, 1.2f, 1.0f, 2.0, 0.0, 48000.0, 64 },
        { "-1.2 V halves", 2.0f, -1.2f, 1.0f, 0.5, 0.0, 44100.0, 1 },
        { "+3.6 V at double tempo", 1.5f, 3.6f, 2.0f, 8.0, 0.0, 96000.0, 300 },
        { "+10 V from 30 Hz clamps at 100 Hz", 30.0f, 10.0f, 1.0f, 0.0, 100.0, 48000.0, 128 },
        { "clamped before the tempo ratio", 30.0f, 10.0f, 0.5f, 0.0, 50.0, 48000.0, 128 },
        { "NaN CV leaves the knob", 2.0f, nan, 1.0f, 1.0, 0.0, 48000.0, 64 },
        { "infinite CV leaves the knob", 2.0f, inf, 1.0f, 1.0, 0.0, 48000.0, 64 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (tc.sampleRate, tc.blockSize);
        std::atomic<float> ratio { tc.ratio };
        // The module reads the tempo ratio through this pointer, so the atomic must outlive the
        // render below.
        rig.module.tempoRatio = &ratio;
        rig.set (".rate", tc.knob);
        rig.set (".run", 1.0f);

        // Unclamped cases multiply knob, CV factor and tempo ratio, e.g. 1.5 Hz × 8 × 2 = 24 Hz, a
        // 4000-sample period at 96 kHz; clamped cases give the final rate directly, 100 Hz × 0.5 =
        // 50 Hz in the tempo case.
        const double hz = tc.factor > 0.0 ? rig.value (".rate") * tc.factor * tc.ratio : tc.clampedHz;
        const double period = tc.sampleRate / hz;
        // 6.5 periods leave room for triggers near periods 1 to 6 but stop before a seventh.
        const auto out = rig.render ((int) (period * 6.5), {}, constant (tc.cv));
        const auto runs = highRuns (out.pulse);
        ASSERT_EQ (runs.size(), 6u);

        // Gate length 0: the first 5 ms trigger comes one period after the start, on stage 2.
        EXPECT_NEAR (runs[0].start, period - 1.0, stepTolerance (period));
        EXPECT_EQ (Rig::stageOf (out.cv[(size_t) runs[0].start]), 2);

        for (size_t j = 1; j < runs.size(); ++j)
        {
            EXPECT_NEAR (runs[j].start - runs[j - 1].start, period, stepTolerance (period)) << j;
            // Every trigger lasts 5 ms whatever the rate, e.g. 240 samples at 48 kHz or 220 at
            // 44.1 kHz.
            EXPECT_EQ (runs[j].length, (int) (tc.sampleRate * 0.005));
        }
    }
}

// Knob plus CV at one stage per volt, rounded and clamped, sets the loop length; NaN leaves the
// knob alone.
TEST (Orbit, StagesCvSetsTheStageCount)
{
    struct Case
    {
        float knob;
        float cv; // volts, one stage per volt
        int expected;
    };

    const Case cases[] {
        { 8.0f, 0.0f, 8 },   { 8.0f, 2.4f, 10 }, // round (10.4)
        { 8.0f, -20.0f, 1 },                     // read as -10 V, clamped to one stage
        { 12.0f, 5.0f, 12 }, { 4.0f, 0.5f, 5 },  // halves round away from zero
        { 4.0f, 0.49f, 4 },  { 3.0f, std::numeric_limits<float>::quiet_NaN(), 3 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob " << tc.knob << " cv " << tc.cv);
        Rig rig;
        rig.set (".steps", tc.knob);
        rig.set (".rate", 20.0f);
        rig.set (".run", 1.0f);

        // At 20 Hz a step is 2400 samples; 26 steps plus half a step give exactly 26 triggers.
        const auto out = rig.render (2400 * 26 + 1200, {}, {}, {}, constant (tc.cv));
        const auto runs = highRuns (out.pulse);
        ASSERT_EQ (runs.size(), 26u);

        // Starting on stage 1, every trigger plays the next stage of a loop of `expected`.
        for (size_t j = 0; j < runs.size(); ++j)
            EXPECT_EQ (Rig::stageOf (out.cv[(size_t) runs[j].start]), (int) (j + 1) % tc.expected + 1) << j;
    }
}

TEST (Orbit, LoweringTheStageCountMovesTheStepAtOnce)
{
    Rig rig;
    rig.set (".steps", 12.0f);

    // Ten clock edges reach stage 11 (index 10); then the stages CV drops the count to 4.
    std::vector<int> edges;
    // Ten 50-sample clock pulses, 500 samples apart, from sample 100 up to 4600.
    for (int j = 0; j < 10; ++j)
        edges.push_back (100 + 500 * j);

    const int drop = 6000;
    // -8 V on the stages input takes the 12-stage knob down to 4 stages at sample 6000, between
    // clock edges.
    const auto out =
        rig.render (7000, pulsesAt (edges, 50), {}, {}, [drop] (int t) { return t < drop ? 0.0f : -8.0f; });

    EXPECT_EQ (Rig::stageOf (out.cv[drop - 1]), 11);
    EXPECT_EQ (Rig::stageOf (out.cv[drop]), 3);            // 10 mod 4 = 2
    EXPECT_EQ (highRuns (out.pulse).size(), edges.size()); // no trigger of its own
    // stepDisplay holds the zero-based index: stage 3 shows as 2.
    EXPECT_EQ (rig.module.stepDisplay.load(), 2);
}

// Glide time is the knob plus 0.05 s per volt, clamped to 0..0.5 s, with an infinite CV ignored:
// 0.1 + 4 × 0.05 = 0.3 s, and 0.4 + 0.2 is held to 0.5.
TEST (Orbit, GlideCvAddsToTheKnob)
{
    struct Case
    {
        float knob; // seconds
        float cv;   // volts, 0.05 s per volt
        double expected;
    };

    const Case cases[] {
        { 0.1f, 4.0f, 0.3 },
        { 0.1f, -4.0f, 0.0 },
        { 0.4f, 4.0f, 0.5 }, // clamped
        { 0.2f, std::numeric_limits<float>::infinity(), 0.2 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "knob " << tc.knob << " cv " << tc.cv);
        Rig rig (48000.0, 200);
        // Stage 1 at 0 V and stage 2 at 10 V, so the single clock edge causes a 10 V jump whose
        // glide is traced.
        rig.set (".s1", 0.0f);
        rig.set (".s2", 10.0f);
        rig.set (".glide", tc.knob);

        const int edge = 10;
        const auto out = rig.render (edge + 24001, pulsesAt ({ edge }, 50), {}, constant (tc.cv));
        // Samples the cv a given time after the edge, rounded to the nearest sample at 48 kHz.
        const auto at = [&] (double seconds) {
            return out.cv[(size_t) (edge + (int) std::lround (seconds * 48000.0))];
        };

        // With no glide the cv must already be at 10 V on the edge sample.
        if (tc.expected == 0.0)
        {
            EXPECT_EQ (out.cv[(size_t) edge], 10.0f);
            continue;
        }

        // Four time constants in the glide time.
        EXPECT_NEAR (at (tc.expected * 0.25), 10.0 * (1.0 - std::exp (-1.0)), 0.01);
        EXPECT_NEAR (at (tc.expected), 10.0 * (1.0 - std::exp (-4.0)), 0.01);
    }
}

// Trigger mode (gate 0) gives 240-sample pulses, while a gate percentage gives that share of the
// step; stage 1 plays at once only when gates are on.
TEST (Orbit, GatesFollowTheStartTheClockAndThePlaySwitches)
{
    struct Case
    {
        const char* name;
        bool running;
        float gatePct;
        std::vector<int> edges; // clock input
        int mutedStage;         // 0: none
        std::vector<HighRun> expected;
        std::vector<int> stages; // played at each run
    };

    // 2 Hz knob: 24000 samples per internal step.
    const Case cases[] {
        { "running triggers start silently", true, 0.0f, {}, 0, { { 23999, 240 }, { 47999, 240 } }, { 2, 3 } },
        { "running gates fire stage 1 at once",
          true,
          25.0f,
          {},
          0,
          { { 0, 6000 }, { 24000, 6000 }, { 48000, 6000 } },
          { 1, 2, 3 } },
        { "clocked gates, stage 3 muted",
          false,
          25.0f,
          { 1000, 9000, 13000, 17000 },
          3,
          { { 1000, 6000 }, { 13000, 1000 }, { 17000, 1000 } },
          { 2, 4, 5 } },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig;
        rig.set (".rate", 2.0f);
        rig.set (".gate", tc.gatePct);
        rig.set (".run", tc.running ? 1.0f : 0.0f);

        // A play switch at 0 silences that stage while the sequence still advances through it.
        if (tc.mutedStage > 0)
            rig.set (".play" + juce::String (tc.mutedStage), 0.0f);

        const auto out = rig.render (55000, pulsesAt (tc.edges, 50));
        const auto runs = highRuns (out.pulse);
        ASSERT_EQ (runs.size(), tc.expected.size());

        for (size_t j = 0; j < runs.size(); ++j)
        {
            SCOPED_TRACE (j);
            // Starts may drift by the float phase error, while lengths must be exact.
            EXPECT_NEAR (runs[j].start, tc.expected[j].start, stepTolerance (24000.0));
            EXPECT_EQ (runs[j].length, tc.expected[j].length);
            EXPECT_EQ (Rig::stageOf (out.cv[(size_t) runs[j].start]), tc.stages[j]);
        }
    }
}

TEST (Orbit, ResetRequestRestartsTheSequence)
{
    Rig rig (48000.0, 500);
    rig.set (".rate", 4.0f); // 12000 samples per step
    rig.set (".run", 1.0f);
    // At 12000 samples per step, 40000 samples pass three step boundaries, leaving index 3.
    rig.render (40000);
    EXPECT_EQ (rig.module.stepDisplay.load(), 3);

    // The render clears the request, as the check after it shows, so one request resets exactly
    // once.
    rig.module.resetRequest = true;
    const auto out = rig.render (13000);
    EXPECT_FALSE (rig.module.resetRequest.load());

    // Back on stage 1, with the first trigger a whole step after the reset.
    EXPECT_EQ (Rig::stageOf (out.cv.front()), 1);
    const auto runs = highRuns (out.pulse);
    ASSERT_EQ (runs.size(), 1u);
    // The first trigger after a reset lands one full step later, on sample 11999, matching the
    // one-sample lead seen in the rate test.
    EXPECT_NEAR (runs[0].start, 11999, stepTolerance (12000.0));
    EXPECT_EQ (rig.module.stepDisplay.load(), 1);
}

} // namespace
} // namespace tulvex
