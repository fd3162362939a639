#include "dsp/SequencerPlayhead.h"

#include <gtest/gtest.h>
#include <vector>

namespace tulvex
{
namespace
{

TEST (SequencerPlayhead, StageGateLengths)
{
    EXPECT_EQ (stageGateSamples (0.0f, 1000.0, 240), 240);  // fixed trigger
    EXPECT_EQ (stageGateSamples (-5.0f, 1000.0, 240), 240); // (never from a knob) also a trigger
    EXPECT_EQ (stageGateSamples (50.0f, 1000.0, 240), 500);
    EXPECT_EQ (stageGateSamples (95.0f, 333.0, 240), 316); // trunc (316.35)
    EXPECT_EQ (stageGateSamples (0.001f, 10.0, 240), 1);   // at least one sample
    EXPECT_EQ (stageGateSamples (95.0f, 1.0e12, 240), 2000000000);
}

struct Played
{
    std::vector<float> cv;
    std::vector<bool> gate;
};

Played play (SequencerPlayhead& head, const SequencerPlayhead::Step& step, const std::vector<float>& clock,
             const std::vector<float>& targets, const std::vector<bool>& plays)
{
    bool playFlags[16] {};
    for (size_t s = 0; s < plays.size(); ++s)
        playFlags[s] = plays[s];

    Played played;
    for (const float volts : clock)
    {
        played.gate.push_back (head.advance (volts, step, targets.data(), playFlags, (int) targets.size()));
        played.cv.push_back (head.cv);
    }
    return played;
}

TEST (SequencerPlayhead, InternalClockStepsWithGateLengthsFromStageOne)
{
    // A quarter step per sample over three of four stages, 50 % gates (2 samples), no glide:
    // with a gate length the running clock fires stage 1 on the first sample, and its phase
    // carries the quarter over, so the next step comes at 3 and then every fourth sample.
    SequencerPlayhead head;
    SequencerPlayhead::Step step;
    step.running = true;
    step.increment = 0.25f;
    step.internalStepLength = 4.0;
    step.longestClockInterval = 1000;
    step.stageCount = 3;
    step.gatePercent = 50.0f;
    step.triggerSamples = 3;

    const auto played =
        play (head, step, std::vector<float> (16, 0.0f), { 1.0f, 2.0f, 3.0f, 4.0f }, { true, true, true, true });
    const std::vector<float> cv { 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1, 1, 1, 1, 2 };
    EXPECT_EQ (played.cv, cv);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ (played.gate[i], i < 2 || (i >= 3 && (i - 3) % 4 < 2)) << i;

    // Without a gate length the sequence starts silently on stage 1 and steps a sample later
    // than the fixed triggers.
    SequencerPlayhead triggers;
    step.gatePercent = 0.0f;
    const auto plain = play (triggers, step, std::vector<float> (8, 0.0f), { 1.0f, 2.0f, 3.0f }, { true, true, true });
    EXPECT_EQ (plain.cv, (std::vector<float> { 1, 1, 1, 2, 2, 2, 2, 3 }));
    EXPECT_EQ (plain.gate, (std::vector<bool> { false, false, false, true, true, true, false, true }));
}

TEST (SequencerPlayhead, ExternalClockMeasuresItsIntervalAndMutedStagesHold)
{
    SequencerPlayhead head;
    SequencerPlayhead::Step step; // internal clock stopped
    step.internalStepLength = 100.0;
    step.longestClockInterval = 1000;
    step.stageCount = 3;
    step.gatePercent = 50.0f;
    step.triggerSamples = 3;
    step.glideCoefficient = 0.5f;

    // A plain trigger sequence waits on stage 1: edges at 0, 10, 20 and 30 play stages 2, 3
    // (muted), 1 and 2. The first gate is half the internal step (cut short by the next edge at
    // the muted stage), later ones half the measured 10-sample interval.
    std::vector<float> clock (40, 0.0f);
    clock[0] = clock[10] = clock[20] = clock[30] = 10.0f;
    const auto played = play (head, step, clock, { 2.0f, 4.0f, 8.0f }, { true, true, false });

    EXPECT_EQ (head.step, 1);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ (played.gate[(size_t) i], i < 10 || (i >= 20 && i < 25) || (i >= 30 && i < 35)) << i;

    // Halfway per sample toward 4 V, held through the muted stage, then toward 2 V.
    EXPECT_NEAR (played.cv[0], 2.0f, 1.0e-6f);
    EXPECT_NEAR (played.cv[9], 4.0f, 1.0e-2f);
    EXPECT_EQ (played.cv[19], played.cv[9]);
    EXPECT_NEAR (played.cv[20], played.cv[19] + (2.0f - played.cv[19]) * 0.5f, 1.0e-6f);
}

} // namespace
} // namespace tulvex
