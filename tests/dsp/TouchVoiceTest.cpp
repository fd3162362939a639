/*
 * Checks the touch voice's gate, pitch glide and pressure smoothing. renderTouch allocates three
 * n-sample buffers and renders one block for a given touch, and highSamples lists the gate samples
 * that sit exactly at 10 V. The gate cases each use a new voice and compare the first and last
 * high sample against the table.
 */
#include "dsp/TouchVoice.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tulvex
{
namespace
{

struct Block
{
    std::vector<float> pitch, gate, pressure;
};

Block renderTouch (TouchVoice& voice, const TouchVoice::Touch& touch, int n)
{
    Block block { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    voice.render (block.pitch.data(), block.gate.data(), block.pressure.data(), n, touch);
    return block;
}

// Exact comparison with 10 V, so only fully high gate samples count.
std::vector<int> highSamples (const std::vector<float>& gate)
{
    std::vector<int> high;
    for (size_t j = 0; j < gate.size(); ++j)
        if (gate[j] == 10.0f)
            high.push_back ((int) j);
    return high;
}

TEST (TouchVoice, GateShapesOfHeldNewAndReleasedTouches)
{
    struct Case
    {
        const char* name;
        bool held, again;
        // With firstHigh and lastHigh fixed, the size check below confirms the high samples form
        // one unbroken run.
        int n, firstHigh, lastHigh; // -1: never high
    };

    // For a new touch the cases expect a low gap of 16 samples in a 64-sample block, 32 samples in
    // a 512-sample block and none in a one-sample block. A touch released between blocks stays
    // high for only 16 samples after its gap.
    const Case cases[] {
        { "held", true, false, 64, 0, 63 },
        { "released", false, false, 64, -1, -1 },
        { "new touch: a gap of n / 4", true, true, 64, 16, 63 },
        { "new touch in a long block: a gap of 32", true, true, 512, 32, 511 },
        { "touched and released between blocks", false, true, 64, 16, 31 },
        { "one-sample block", true, true, 1, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TouchVoice voice;
        TouchVoice::Touch touch;
        touch.held = c.held;
        touch.again = c.again;
        const auto high = highSamples (renderTouch (voice, touch, c.n).gate);

        if (c.firstHigh < 0)
        {
            EXPECT_TRUE (high.empty());
            continue;
        }
        ASSERT_FALSE (high.empty());
        EXPECT_EQ (high.front(), c.firstHigh);
        EXPECT_EQ (high.back(), c.lastHigh);
        EXPECT_EQ ((int) high.size(), c.lastHigh - c.firstHigh + 1);
    }
}

TEST (TouchVoice, PitchGlidesAndPressureSmoothsPerSample)
{
    TouchVoice voice;
    TouchVoice::Touch touch;
    touch.targetPitch = 1.2f;
    touch.glideCoefficient = 0.5f;
    touch.targetPressure = 10.0f;

    const auto block = renderTouch (voice, touch, 1000);
    // Coefficient 0.5 moves pitch halfway to 1.2 each sample: 0 to 0.6, then 0.9.
    EXPECT_NEAR (block.pitch[0], 0.6f, 1.0e-6f);
    EXPECT_NEAR (block.pitch[1], 0.9f, 1.0e-6f);
    EXPECT_NEAR (block.pitch[999], 1.2f, 1.0e-6f);

    // 0.002 per sample whatever the rate: 1 - 0.998^1000 of the way after 1000 samples.
    EXPECT_NEAR (block.pressure[0], 0.02f, 1.0e-6f);
    // The first pressure sample is 10 × 0.002 = 0.02, and each later sample keeps 0.998 of the
    // remaining distance.
    EXPECT_NEAR (block.pressure[999], 10.0f * (1.0 - std::pow (0.998, 1000.0)), 1.0e-3f);

    // reset returns both pitch and pressure output to zero.
    voice.reset();
    EXPECT_EQ (voice.pitch, 0.0f);
    EXPECT_EQ (voice.pressOut, 0.0f);
}

} // namespace
} // namespace tulvex
