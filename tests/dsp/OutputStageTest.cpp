/*
 * Checks OutputStage's two static stages. addChannel adds one channel's audio into left and right
 * buses, with level and pan each set by a knob plus a CV. finish applies a master gain and a tanh
 * soft clip in place and returns RMS meters. From the expected values, each volt of audio gives
 * 0.2 x level, split by cos and sin of (position + 1) x pi / 4. The level CV adds 0.1 per volt and
 * the pan CV 0.2 per volt, each clamped to its range. NaN, infinite and null CVs read as 0 V.
 */
#include "dsp/OutputStage.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

// These feed both the CVs and the audio, to show non-finite input adds nothing.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr double quarterPi = 0.78539816339744831;

TEST (OutputStage, LevelAndPanFollowKnobsPlusCvs)
{
    struct Case
    {
        const char* name;
        float levelKnob, panKnob, levelCv, panCv;
        double left, right; // per volt of audio, before the master stage
    };

    // Position 0 gives an angle of pi / 4, so each side gets 0.2 x cos (pi / 4), about 0.1414.
    const double centre = 0.2 * std::sqrt (0.5);
    // In "pan sum clamped", 0.8 + 0.2 x 10 = 2.8 clamps to 1, sending everything right. In "level
    // CV opens a closed knob", 0 + 0.1 x 5 = 0.5.
    const Case cases[] {
        { "centre", 1.0f, 0.0f, 0.0f, 0.0f, centre, centre },
        { "hard left by CV", 1.0f, 0.0f, 0.0f, -5.0f, 0.2, 0.0 },
        { "pan sum clamped", 1.0f, 0.8f, 0.0f, 10.0f, 0.0, 0.2 },
        { "level CV opens a closed knob", 0.0f, 0.0f, 5.0f, 0.0f, 0.5 * centre, 0.5 * centre },
        { "CV past 10 V reads as 10 V", 0.0f, 0.0f, 40.0f, 0.0f, centre, centre },
        { "NaN CVs read as 0 V", 0.5f, 0.0f, nan, nan, 0.5 * centre, 0.5 * centre },
        { "infinite pan CV reads as 0 V", 1.0f, -1.0f, 0.0f, inf, 0.2, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const std::vector<float> audio { 1.0f, -2.0f }, levelCv (2, c.levelCv), panCv (2, c.panCv);
        // Sample 0 of left starts at 0.5, so expecting 0.5 plus the gain shows addChannel adds
        // into the bus rather than overwriting it.
        std::vector<float> left { 0.5f, 0.0f }, right { 0.0f, 0.0f }; // left already holds 0.5 on sample 0
        OutputStage::addChannel (audio.data(), levelCv.data(), panCv.data(), c.levelKnob, c.panKnob, left.data(),
                                 right.data(), 2);
        EXPECT_NEAR (left[0], 0.5 + c.left, 1.0e-6);
        EXPECT_NEAR (left[1], -2.0 * c.left, 1.0e-6);
        EXPECT_NEAR (right[1], -2.0 * c.right, 1.0e-6);
    }
}

// An absent (null) CV reads as 0 V for the whole block, beside a CV that holds still or moves, in
// blocks longer than the stretches an absent CV is read in: the gains as the pan law gives them
// at each sample's position.
TEST (OutputStage, AnAbsentCvReadsAsZeroVolts)
{
    constexpr int count = 150;
    std::vector<float> audio ((size_t) count, 1.0f), moving ((size_t) count), steady ((size_t) count, 2.5f);
    for (int j = 0; j < count; ++j)
        moving[(size_t) j] = -5.0f + 10.0f * (float) j / (float) count;

    for (const bool panMoves : { true, false })
        for (const auto* other : { moving.data(), steady.data() })
        {
            std::vector<float> left ((size_t) count, 0.0f), right ((size_t) count, 0.0f);
            if (panMoves)
                OutputStage::addChannel (audio.data(), nullptr, other, 0.8f, 0.1f, left.data(), right.data(), count);
            else
                OutputStage::addChannel (audio.data(), other, nullptr, 0.8f, 0.1f, left.data(), right.data(), count);

            for (size_t j = 0; j < (size_t) count; ++j)
            {
                // With the steady 2.5 V on pan, the position is 0.1 + 0.5 = 0.6 and the angle 0.4
                // pi, so left is 0.16 x cos (0.4 pi), about 0.049. On level, 0.8 + 0.25 = 1.05
                // clamps to 1.
                const double cv = other[j];
                const double level = panMoves ? 0.8 : std::clamp (0.8 + 0.1 * cv, 0.0, 1.0);
                const double position = panMoves ? std::clamp (0.1 + 0.2 * cv, -1.0, 1.0) : 0.1;
                const double angle = (position + 1.0) * quarterPi;
                ASSERT_NEAR (left[j], 0.2 * level * std::cos (angle), 1.0e-6) << panMoves << " " << j;
                ASSERT_NEAR (right[j], 0.2 * level * std::sin (angle), 1.0e-6) << panMoves << " " << j;
            }
        }
}

TEST (OutputStage, NonFiniteAudioIsDropped)
{
    const std::vector<float> audio { nan, inf, -inf, 1.0f }, zeros (4, 0.0f);
    std::vector<float> left (4, 0.0f), right (4, 0.0f);
    // Pan -1 sends everything left, so 1 V there adds 0.2 while the NaN and infinities add 0.
    OutputStage::addChannel (audio.data(), zeros.data(), zeros.data(), 1.0f, -1.0f, left.data(), right.data(), 4);
    EXPECT_EQ (left[0], 0.0f);
    EXPECT_EQ (left[1], 0.0f);
    EXPECT_EQ (left[2], 0.0f);
    EXPECT_NEAR (left[3], 0.2f, 1.0e-6f);
}

TEST (OutputStage, MasterSoftClipsAndMetersTheRms)
{
    // g = 1.4 master^2; meter = 3 x RMS, held at 1.
    std::vector<float> left (100, 0.1f), right (100, 10.0f);
    const auto meters = OutputStage::finish (left.data(), right.data(), 100, 1.0f);
    EXPECT_NEAR (left[0], std::tanh (0.14), 1.0e-6);
    EXPECT_NEAR (right[99], std::tanh (14.0), 1.0e-6);
    EXPECT_NEAR (meters.left, 3.0 * std::tanh (0.14), 1.0e-5);
    EXPECT_EQ (meters.right, 1.0f);

    std::vector<float> halfLeft (10, 1.0f), halfRight (10, -1.0f);
    OutputStage::finish (halfLeft.data(), halfRight.data(), 10, 0.5f);
    EXPECT_NEAR (halfLeft[0], std::tanh (0.35), 1.0e-6);
    EXPECT_NEAR (halfRight[9], -std::tanh (0.35), 1.0e-6);

    // Every sample of a long block, across the curve and into saturation, with non-multiple lengths.
    for (const int count : { 512, 77 })
    {
        std::vector<float> rampLeft, rampRight;
        for (int i = 0; i < count; ++i)
        {
            // Left ramps from -20 to just under 20, across the curve and deep into saturation.
            // Right repeats 0 to 0.49 in 0.01 steps, the nearly linear part.
            rampLeft.push_back (-20.0f + 40.0f * (float) i / (float) count);
            rampRight.push_back (0.01f * (float) (i % 50));
        }
        // finish writes in place, so the inputs are copied first to compare against.
        const auto inLeft = rampLeft, inRight = rampRight;
        OutputStage::finish (rampLeft.data(), rampRight.data(), count, 0.8f);
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            // Master 0.8 gives g = 1.4 x 0.64 = 0.896.
            ASSERT_NEAR (rampLeft[i], std::tanh (0.896 * inLeft[i]), 1.0e-6) << count << " " << i;
            ASSERT_NEAR (rampRight[i], std::tanh (0.896 * inRight[i]), 1.0e-6) << count << " " << i;
        }
    }

    // A zero-length block returns zero meters for both sides.
    const auto none = OutputStage::finish (left.data(), right.data(), 0, 1.0f);
    EXPECT_EQ (none.left, 0.0f);
    EXPECT_EQ (none.right, 0.0f);
}

} // namespace
} // namespace tulvex::dsp
