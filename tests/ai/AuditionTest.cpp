/*
 * Tests the audition render and the level-lift helpers with synthetic block renderers in place of
 * a processor. The renderers write known levels and single spikes, count calls and inspect MIDI.
 * This makes peak, RMS, cancellation and error thresholds checkable to exact values. The last test
 * runs auditionCandidate and applyLevelLift on a real processor with an empty rack.
 */
#include "ai/Audition.h"
#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace tulvex::ai;

namespace
{
// A source that writes `level` everywhere and `spike` once, at frame 1000 of the left channel.
AuditionBlockRenderer steadyWithSpike (float level, float spike, int* blocks = nullptr)
{
    // The renderer is copied by value into the render, so the running frame count lives behind a
    // shared pointer to persist across calls.
    auto frame = std::make_shared<int> (0);
    return [=] (juce::AudioBuffer<float>& block, juce::MidiBuffer&) {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), level, block.getNumSamples());
        // The spike goes only into the block that contains frame 1000, at its offset there. With
        // 512-frame blocks, the second call starts at 512 and writes at offset 488.
        if (*frame <= 1000 && 1000 < *frame + block.getNumSamples())
            block.setSample (0, 1000 - *frame, spike);
        *frame += block.getNumSamples();
        if (blocks != nullptr)
            ++*blocks;
    };
}

// A cancel check that never asks the render to stop.
const auto never = [] { return false; };
const juce::String tooLoud = "The candidate is too loud. Try asking for lower source and output levels.";
const juce::String tooQuiet =
    "The candidate did not produce enough sound. Try asking for a self-playing patch with connected output.";
} // namespace

TEST (Audition, LoudnessLimitsAtTheirEdges)
{
    struct Case
    {
        const char* label;
        float level, spike;
        juce::String expected;
    };
    // The cases sit on either side of a 0.99 peak limit, a 0.32 RMS ceiling and a 0.001 RMS floor.
    const Case cases[] {
        { "peak of exactly 0.99", 0.05f, 0.99f, "" },
        { "peak of 0.9901", 0.05f, 0.9901f, tooLoud },
        { "rms just under 0.32", 0.3199f, 0.3199f, "" },
        { "rms just over 0.32", 0.3201f, 0.3201f, tooLoud },
        { "rms just over 0.001", 0.00101f, 0.00101f, "" },
        { "rms just under 0.001", 0.00099f, 0.00099f, tooQuiet },
        { "silence", 0.0f, 0.0f, tooQuiet },
    };
    for (const auto& c : cases)
    {
        const auto result = renderAudition (steadyWithSpike (c.level, c.spike), false, never);
        EXPECT_EQ (result.error, c.expected) << c.label;
        EXPECT_NEAR (result.peak, (double) std::max (c.level, c.spike), 1.0e-9) << c.label;
        // One sample differs from the steady level: its share of the mean square is tiny but counted.
        const auto expectedRms = std::sqrt (
            ((2.0 * auditionFrames - 1) * c.level * c.level + (double) c.spike * c.spike) / (2.0 * auditionFrames));
        EXPECT_NEAR (result.rms, expectedRms, 1.0e-7) << c.label;
        EXPECT_EQ (result.buffer.getNumSamples(), auditionFrames);
        EXPECT_FLOAT_EQ (result.buffer.getSample (0, 1000), c.spike);
    }
}

TEST (Audition, NonFiniteAudioAndCancelStopTheRender)
{
    for (const auto bad : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        int blocks = 0;
        const auto result = renderAudition (steadyWithSpike (0.1f, bad, &blocks), false, never);
        EXPECT_EQ (result.error, "The candidate produced invalid audio.");
        // Stopping early means the RMS is never computed and stays 0.
        EXPECT_EQ (blocks, 2) << "the render stops in the block of the bad sample (frame 1000)";
        EXPECT_EQ (result.rms, 0.0);
    }

    int blocks = 0;
    // The cancel check is polled between blocks, so it stops the render right after the third
    // block.
    const auto result =
        renderAudition (steadyWithSpike (0.1f, 0.1f, &blocks), false, [&blocks] { return blocks >= 3; });
    EXPECT_EQ (result.error, "Cancelled.");
    EXPECT_EQ (blocks, 3);
}

TEST (Audition, OneHeldNoteOnlyWhenMidiIsRequired)
{
    for (const auto required : { false, true })
    {
        int notesOn = 0, otherEvents = 0, blocksWithMidi = 0;
        renderAudition (
            [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) {
                block.clear();
                blocksWithMidi += midi.isEmpty() ? 0 : 1;
                for (const auto event : midi)
                {
                    const auto message = event.getMessage();
                    // When MIDI is required, the only event is one note-on at sample 0 of the
                    // first block: channel 1, note 60, velocity 88.
                    if (message.isNoteOn() && message.getChannel() == 1 && message.getNoteNumber() == 60
                        && message.getVelocity() == 88 && event.samplePosition == 0)
                        ++notesOn;
                    else
                        ++otherEvents;
                }
            },
            required, never);
        EXPECT_EQ (notesOn, required ? 1 : 0);
        EXPECT_EQ (otherEvents, 0);
        EXPECT_EQ (blocksWithMidi, required ? 1 : 0);
    }
}

TEST (Audition, LevelLiftTargets)
{
    const auto result = [] (double peak, double rms, juce::String error = {}) {
        AuditionResult r;
        r.peak = peak;
        r.rms = rms;
        r.error = error;
        return r;
    };

    // 2 x sqrt (min (0.65 / 0.05, 0.04 / 0.005)) = 2 x sqrt (8)
    const auto lifted = levelLiftTarget (result (0.05, 0.005), 2.0f);
    ASSERT_TRUE (lifted.has_value());
    EXPECT_NEAR (*lifted, 5.65685f, 1.0e-4f);

    // 5 x sqrt (min (0.65 / 0.01, 0.04 / 0.0001)) = 5 x sqrt (65), about 40.3, which is capped at
    // 10.
    EXPECT_FLOAT_EQ (*levelLiftTarget (result (0.01, 0.0001), 5.0f), 10.0f) << "capped at 10";
    // A too-quiet result still gets a lift while some signal remains.
    EXPECT_TRUE (levelLiftTarget (result (0.0005, 0.0005, "The candidate did not produce enough sound. Try..."), 2.0f));
    EXPECT_FALSE (levelLiftTarget (result (0.0, 0.0, "The candidate did not produce enough sound."), 2.0f))
        << "silence";
    EXPECT_FALSE (levelLiftTarget (result (0.05, 0.02), 2.0f)) << "rms not below 0.02";
    EXPECT_FALSE (levelLiftTarget (result (0.3, 0.005), 2.0f)) << "peak not below 0.3";
    EXPECT_FALSE (levelLiftTarget (result (0.05, 0.005, "The candidate produced invalid audio."), 2.0f));
    // gain sqrt (min (0.65 / 0.25, 0.04 / 0.019)) = 1.4508: 0.2 -> 0.290, not more than 0.1 above
    EXPECT_FALSE (levelLiftTarget (result (0.25, 0.019), 0.2f));
}

TEST (Audition, AnEmptyRackFailsAsTooQuietWithoutALift)
{
    TulvexProcessor scratch;
    scratch.clearRack();
    // An empty rack renders silence, so the audition fails as too quiet with a peak of 0.
    auto result = auditionCandidate (scratch, true, never);
    EXPECT_EQ (result.error, tooQuiet);
    EXPECT_EQ (result.peak, 0.0);
    const auto master = scratch.parameters.getRawParameterValue ("out.master")->load();
    // applyLevelLift declines silent audio and leaves out.master as it was.
    EXPECT_FALSE (applyLevelLift (scratch, result, true, never));
    EXPECT_EQ (scratch.parameters.getRawParameterValue ("out.master")->load(), master);
}
