#include "modules/FlightPath.h"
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

using test::highRuns;
using test::pulsesAt;
using test::Signal;

struct Rig : test::ModuleRig<FlightPath>
{
    explicit Rig (double rate = 48000.0, int block = 64) : ModuleRig ("seq", rate, block) {}

    void set (const char* channel, const juce::String& suffix, float value)
    {
        ModuleRig::set (channel + suffix, value);
    }

    // The raw value the module reads (a knob value may not survive normalisation exactly).
    float value (const char* channel, const juce::String& suffix) { return ModuleRig::value (channel + suffix); }

    // Stage k (1-based) of the channel at k * 0.5 V, unquantised, so the cv names the stage.
    void numberStages (const char* channel)
    {
        set (channel, ".quant", 0.0f);
        for (int k = 1; k <= FlightPath::numStages; ++k)
            set (channel, ".s" + juce::String (k), stageVolts (k));
    }

    static float stageVolts (int stage) { return 0.5f * (float) stage; }

    struct Output
    {
        std::vector<float> cvA, pulseA, cvB, pulseB;
    };

    // Renders `count` samples in blocks; the clocks are read at the absolute sample index.
    Output render (int count, const Signal& clockA = {}, const Signal& clockB = {})
    {
        const auto out = record (count, { { FlightPath::clkA, clockA }, { FlightPath::clkB, clockB } }, position);
        position += count;
        return { out[FlightPath::cvA], out[FlightPath::pulseA], out[FlightPath::cvB], out[FlightPath::pulseB] };
    }

    int position = 0;
};

int triggerLength (double sampleRate)
{
    return (int) (sampleRate * 0.005);
}

// A float phase below 1 rounds each of the `period` additions by at most 2^-25, so a step
// of `period` samples may end up to period * period * 2^-25 samples early or late.
constexpr double stepTolerance = 1.0 / 33554432.0;

// The stage (1-based) a cv names after Rig::numberStages.
int stageOf (float cv)
{
    return (int) std::lround (cv / 0.5f);
}

TEST (FlightPath, InternalClockStepsAtItsRate)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int blockSize;
        float rate; // Hz
        float ratio;
        float gatePct;
    };

    const Case cases[] {
        { "2 Hz triggers", 48000.0, 64, 2.0f, 1.0f, 0.0f },
        { "2 Hz half gates", 48000.0, 512, 2.0f, 1.0f, 50.0f },
        { "one-sample blocks, 30 % gates", 44100.0, 1, 5.0f, 1.0f, 30.0f },
        { "double tempo triggers", 96000.0, 100, 3.0f, 2.0f, 0.0f },
        { "half tempo, 95 % gates", 192000.0, 256, 8.0f, 0.5f, 95.0f },
        { "30 Hz triggers", 44100.0, 37, 30.0f, 1.0f, 0.0f },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (tc.sampleRate, tc.blockSize);
        std::atomic<float> ratio { tc.ratio };
        rig.module.tempoRatio = &ratio;
        rig.numberStages ("A");
        rig.set ("A", ".rate", tc.rate);
        rig.set ("A", ".steps", 8.0f);
        rig.set ("A", ".gate", tc.gatePct);
        rig.set ("A", ".run", 1.0f);

        const double period = tc.sampleRate / (rig.value ("A", ".rate") * tc.ratio); // samples per step
        const double tolerance = 1.0 + period * period * stepTolerance;
        const auto out = rig.render ((int) (period * 10.5));
        const auto runs = highRuns (out.pulseA);

        // A trigger sequence starts silently on stage 1 and advances after one period; with a
        // gate length stage 1 fires on the first sample.
        const bool gated = tc.gatePct > 0.0f;
        const int first = gated ? 0 : 1; // advances before the first trigger
        ASSERT_EQ ((int) runs.size(), 11 - first);
        EXPECT_NEAR (runs.front().start, gated ? 0.0 : period - 1.0, tolerance);

        const int expectedLength =
            gated ? (int) (rig.value ("A", ".gate") * period / 100.0) : triggerLength (tc.sampleRate);

        for (int j = 0; j < (int) runs.size(); ++j)
        {
            SCOPED_TRACE (j);
            const auto& run = runs[(size_t) j];

            if (j > 0)
            {
                EXPECT_NEAR (run.start - runs[(size_t) j - 1].start, period, tolerance);
            }

            if (run.start + run.length < (int) out.pulseA.size()) // not cut by the end of the render
            {
                EXPECT_EQ (run.length, expectedLength);
            }
            EXPECT_EQ (stageOf (out.cvA[(size_t) run.start]), (j + first) % 8 + 1);
        }

        EXPECT_EQ (rig.module.stepDisplay[0].load(), 10 % 8);

        // Channel B is left stopped: no trigger, stage 1.
        EXPECT_TRUE (highRuns (out.pulseB).empty());
        EXPECT_EQ (rig.module.stepDisplay[1].load(), 0);
    }
}

TEST (FlightPath, ClockInputStepsAndMeasuresItsInterval)
{
    // Edges 20000, then 10000 samples apart; the first gate comes from the 2 Hz knob (24000
    // samples per step), later ones from the measured interval.
    const std::vector<int> edges { 1000, 21000, 31000, 41000, 51000 };

    struct Case
    {
        const char* name;
        float gatePct;
        std::vector<int> lengths;
    };

    const Case cases[] {
        { "40 % gates", 40.0f, { 9600, 8000, 4000, 4000, 4000 } },
        { "5 ms triggers", 0.0f, { 240, 240, 240, 240, 240 } },
        { "shortest gate", 0.001f, { 1, 1, 1, 1, 1 } },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (48000.0, 128);
        rig.numberStages ("A");
        rig.numberStages ("B");
        rig.set ("A", ".rate", 2.0f);
        rig.set ("A", ".gate", tc.gatePct);

        // Between pulses the input sits at exactly 2.5 V or carries non-finite samples: all low.
        const auto pulses = pulsesAt (edges, 50);
        const Signal clock = [&] (int t) {
            if (const float v = pulses (t); v > 0.0f)
                return v;
            switch (t % 3)
            {
                case 0: return 2.5f;
                case 1: return std::numeric_limits<float>::quiet_NaN();
                default: return -std::numeric_limits<float>::infinity();
            }
        };

        const auto out = rig.render (60000, clock);
        const auto runs = highRuns (out.pulseA);
        ASSERT_EQ (runs.size(), edges.size());

        for (size_t j = 0; j < runs.size(); ++j)
        {
            SCOPED_TRACE (j);
            EXPECT_EQ (runs[j].start, edges[j]);
            EXPECT_EQ (runs[j].length, tc.lengths[j]);
            EXPECT_EQ (stageOf (out.cvA[(size_t) edges[j]]), (int) j + 2); // the first edge plays stage 2
        }

        // Channel B has no clock of its own and stays on stage 1.
        EXPECT_TRUE (highRuns (out.pulseB).empty());
        EXPECT_FLOAT_EQ (out.cvB.back(), Rig::stageVolts (1));
    }
}

TEST (FlightPath, MutedStageHoldsTheCvAndCutsTheGate)
{
    Rig rig;
    rig.numberStages ("A");
    rig.set ("A", ".rate", 2.0f); // a 22800-sample gate for the first edge
    rig.set ("A", ".gate", 95.0f);
    rig.set ("A", ".glide", 0.1f);
    rig.set ("A", ".play3", 0.0f);

    const auto out = rig.render (30000, pulsesAt ({ 100, 5100, 15100 }, 50));
    const auto runs = highRuns (out.pulseA);
    ASSERT_EQ (runs.size(), 2u);

    // Stage 2's long gate ends at the step to muted stage 3; stage 4 gates 95 % of 10000.
    EXPECT_EQ (runs[0].start, 100);
    EXPECT_EQ (runs[0].length, 5000);
    EXPECT_EQ (runs[1].start, 15100);
    EXPECT_EQ (runs[1].length, 9500);

    // The cv was still gliding toward stage 2 and stands still through stage 3.
    const float held = out.cvA[5099];
    EXPECT_GT (held, Rig::stageVolts (1));
    EXPECT_LT (held, Rig::stageVolts (2));
    for (int i = 5100; i < 15100; ++i)
        ASSERT_EQ (out.cvA[(size_t) i], held) << i;

    EXPECT_GT (out.cvA[15101], held);
    EXPECT_EQ (rig.module.stepDisplay[0].load(), 3);
}

TEST (FlightPath, QuantizerMapsTheStageValue)
{
    struct Case
    {
        float quant;
        float scale;
        float root;
        float volts;
        float expected;
    };

    const Case cases[] {
        { 1.0f, 2.0f, 0.0f, 0.0f, -1.2f }, // MINOR, C: bottom note
        { 1.0f, 2.0f, 0.0f, 5.0f, 0.5f },  // N = 10: semitones[3] = 5
        { 1.0f, 0.0f, 0.0f, 10.0f, 2.3f }, // CHROMATIC top note
        { 1.0f, 10.0f, 2.0f, 5.0f, 0.6f }, // MAJ PENT, D
        { 0.0f, 2.0f, 0.0f, 7.3f, 7.3f },  // off: the stage value itself
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "scale " << tc.scale << " root " << tc.root << " volts " << tc.volts);
        Rig rig;

        for (auto* channel : { "A", "B" })
        {
            rig.set (channel, ".quant", tc.quant);
            rig.set (channel, ".scale", tc.scale);
            rig.set (channel, ".root", tc.root);
            rig.set (channel, ".s1", tc.volts);
        }

        const auto out = rig.render (16);
        EXPECT_NEAR (out.cvA.front(), tc.expected, 1e-5f);
        EXPECT_NEAR (out.cvB.back(), tc.expected, 1e-5f);
    }
}

TEST (FlightPath, GlideCoversAJumpInItsTime)
{
    struct Case
    {
        float glide; // seconds
        double sampleRate;
    };

    for (const Case tc : { Case { 0.1f, 48000.0 }, Case { 0.4f, 96000.0 }, Case { 0.5f, 44100.0 } })
    {
        SCOPED_TRACE (tc.glide);
        Rig rig (tc.sampleRate, 256);
        rig.set ("A", ".quant", 0.0f);
        rig.set ("A", ".s2", 10.0f);
        rig.set ("A", ".glide", tc.glide);

        const int edge = 10;
        const auto out = rig.render (edge + (int) (tc.sampleRate * tc.glide) + 10, pulsesAt ({ edge }, 50));
        const auto at = [&] (double seconds) {
            return out.cvA[(size_t) (edge + (int) std::lround (seconds * tc.sampleRate))];
        };

        // Four time constants in the glide time: 63 % after a quarter of it, 98 % at its end.
        EXPECT_EQ (out.cvA[(size_t) edge - 1], 0.0f);
        EXPECT_NEAR (at (tc.glide * 0.25), 10.0 * (1.0 - std::exp (-1.0)), 0.01);
        EXPECT_NEAR (at (tc.glide), 10.0 * (1.0 - std::exp (-4.0)), 0.01);
    }

    // Below 1 ms there is no glide.
    Rig rig;
    rig.set ("A", ".quant", 0.0f);
    rig.set ("A", ".s2", 10.0f);
    rig.set ("A", ".glide", 0.0009f);
    const auto out = rig.render (20, pulsesAt ({ 10 }, 50));
    EXPECT_EQ (out.cvA[10], 10.0f);
}

TEST (FlightPath, ResetRequestAndPrepareRestartBothChannels)
{
    for (const bool byPrepare : { false, true })
    {
        SCOPED_TRACE (byPrepare ? "prepare" : "reset request");
        Rig rig (48000.0, 500);

        for (auto* channel : { "A", "B" })
        {
            rig.numberStages (channel);
            rig.set (channel, ".rate", 3.0f); // 16000 samples per step
            rig.set (channel, ".gate", 50.0f);
            rig.set (channel, ".run", 1.0f);
        }

        // End in the silent half of stage 3.
        rig.render (44000);
        EXPECT_EQ (rig.module.stepDisplay[0].load(), 2);
        EXPECT_EQ (rig.module.stepDisplay[1].load(), 2);

        if (byPrepare)
            rig.module.prepare (48000.0, 500);
        else
            rig.module.resetRequest = true;

        // Stage 1 fires on the first sample again, and the next step comes a period later.
        const auto out = rig.render (20000);
        EXPECT_FALSE (rig.module.resetRequest.load());

        for (const auto* pulse : { &out.pulseA, &out.pulseB })
        {
            const auto runs = highRuns (*pulse);
            ASSERT_EQ (runs.size(), 2u);
            EXPECT_EQ (runs[0].start, 0);
            EXPECT_EQ (runs[0].length, 8000);
            EXPECT_NEAR (runs[1].start, 16000, 1.0 + 16000.0 * 16000.0 * stepTolerance);
        }

        EXPECT_EQ (stageOf (out.cvA.front()), 1);
        EXPECT_EQ (stageOf (out.cvB.front()), 1);
        EXPECT_EQ (rig.module.stepDisplay[0].load(), 1);
    }
}

TEST (FlightPath, FewerStagesWrapAtTheNextAdvance)
{
    Rig rig;
    rig.numberStages ("A");
    rig.set ("A", ".steps", 16.0f);

    // Twelve edges reach stage 13; then the loop shrinks to 8 stages.
    std::vector<int> edges;
    for (int j = 0; j < 14; ++j)
        edges.push_back (100 + 1000 * j);

    const auto clock = pulsesAt (edges, 50);
    rig.render (12000, clock);
    EXPECT_EQ (rig.module.stepDisplay[0].load(), 12);

    rig.set ("A", ".steps", 8.0f);
    const auto out = rig.render (1050, clock);
    EXPECT_EQ (stageOf (out.cvA[50]), 13);      // still plays stage 13
    EXPECT_EQ (stageOf (out.cvA[1050 - 1]), 6); // (12 + 1) mod 8 = 5: stage 6
}

} // namespace
} // namespace tulvex
