#include "modules/VectorField.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace tulvex
{
namespace
{

using test::constant;
using test::Signal;
using Gains = std::array<double, 4>; // front left, front right, rear left, rear right

// Corner gains of a point: 1 / (squared distance + 0.35) per corner, scaled to unit power.
Gains expectedGains (double x, double y)
{
    const double cornerX[] { -1.0, 1.0, -1.0, 1.0 };
    const double cornerY[] { 1.0, 1.0, -1.0, -1.0 };
    Gains w {};
    double power = 0.0;

    for (size_t k = 0; k < 4; ++k)
    {
        w[k] = 1.0 / ((x - cornerX[k]) * (x - cornerX[k]) + (y - cornerY[k]) * (y - cornerY[k]) + 0.35);
        power += w[k] * w[k];
    }

    for (auto& g : w)
        g /= std::sqrt (power);
    return w;
}

struct Rig : test::ModuleRig<VectorField>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("rtrA", rate, block) {}

    // channel 1..4
    void set (int channel, const char* suffix, float value) { ModuleRig::set (juce::String (channel) + suffix, value); }

    // Renders `count` samples in blocks, feeding channel 1..4's input and X and Y CVs; returns
    // the four corner outputs.
    std::vector<std::vector<float>> render (int channel, int count, const Signal& in, const Signal& xcv = {},
                                            const Signal& ycv = {})
    {
        const int ch = channel - 1;
        return record (
            count, { { VectorField::in1 + ch, in }, { VectorField::xcv1 + ch, xcv }, { VectorField::ycv1 + ch, ycv } });
    }
};

TEST (VectorField, CornerGainsFollowThePoint)
{
    struct Case
    {
        const char* name;
        int channel;
        float angle; // < 0: the channel's default
        float radius;
        float xcv; // volts
        float ycv;
        double x; // expected point
        double y;
    };

    const Case cases[] {
        { "channel 1 default: right of centre", 1, -1.0f, 7.0f, 0.0f, 0.0f, 0.7, 0.0 },
        { "channel 2 default: front", 2, -1.0f, 7.0f, 0.0f, 0.0f, 0.0, 0.7 },
        { "channel 3 default: left", 3, -1.0f, 7.0f, 0.0f, 0.0f, -0.7, 0.0 },
        { "channel 4 default: rear", 4, -1.0f, 7.0f, 0.0f, 0.0f, 0.0, -0.7 },
        { "radius 0: the centre", 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0, 0.0 },
        { "CVs alone reach the front-right corner", 2, 0.0f, 0.0f, 10.0f, 10.0f, 1.0, 1.0 },
        { "diagonal on the circle", 3, 1.25f, 10.0f, 0.0f, 0.0f, std::sqrt (0.5), std::sqrt (0.5) },
        { "CV adds 0.1 per volt", 4, 0.0f, 3.0f, 2.0f, -4.0f, 0.5, -0.4 },
        { "the raw CV is not limited to 10 V", 3, 5.0f, 7.0f, 20.0f, 0.0f, 1.0, 0.0 },
        { "the sum is clamped to the field", 1, 7.5f, 9.0f, -3.0f, -30.0f, -0.3, -1.0 },
        { "a non-finite CV reads as 0 V", 2, 0.0f, 5.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.5, 0.0 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig;
        if (tc.angle >= 0.0f)
            rig.set (tc.channel, ".angle", tc.angle);
        rig.set (tc.channel, ".radius", tc.radius);
        rig.set (tc.channel, ".level", 5.0f);

        const auto out = rig.render (tc.channel, 300, constant (-2.0f), constant (tc.xcv), constant (tc.ycv));

        const auto ch = (size_t) (tc.channel - 1);
        EXPECT_NEAR (rig.module.pointX[ch].load(), tc.x, 1.0e-5);
        EXPECT_NEAR (rig.module.pointY[ch].load(), tc.y, 1.0e-5);
        EXPECT_NEAR (rig.module.lights[ch].load(), 0.25f, 1.0e-6f); // |level 0.5 x -2 V| x 0.25

        const auto gains = expectedGains (tc.x, tc.y);
        double power = 0.0;
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (out[k].back(), -1.0 * gains[k], 1.0e-5) << "corner " << k;
            power += (double) out[k].back() * out[k].back();
        }
        EXPECT_NEAR (power, 1.0, 1.0e-5) << "constant power";
    }

    // The CVs are read every sample: +-10 V alternating on one of them throws a centred point
    // from side to side, or from front to rear.
    for (bool onX : { true, false })
    {
        SCOPED_TRACE (onX ? "X" : "Y");
        Rig rig;
        rig.set (1, ".radius", 0.0f);
        rig.set (1, ".level", 10.0f);
        const Signal alternating = [] (int i) { return i % 2 == 0 ? 10.0f : -10.0f; };
        const auto out = onX ? rig.render (1, 6, constant (1.0f), alternating, {})
                             : rig.render (1, 6, constant (1.0f), {}, alternating);
        for (size_t i = 0; i < 6; ++i)
        {
            const double side = i % 2 == 0 ? 1.0 : -1.0;
            const auto gains = onX ? expectedGains (side, 0.0) : expectedGains (0.0, side);
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR (out[k][i], gains[k], 1.0e-5) << "sample " << i << ", corner " << k;
        }
    }

    // The documented corner figures: 1 / 0.35 against 1 / 4.35 twice and 1 / 8.35, normalised;
    // the centre gets 0.5 on every corner.
    const auto corner = expectedGains (1.0, 1.0);
    const double raw = std::sqrt (1.0 / (0.35 * 0.35) + 2.0 / (4.35 * 4.35) + 1.0 / (8.35 * 8.35));
    EXPECT_NEAR (corner[1], 1.0 / 0.35 / raw, 1.0e-12);
    EXPECT_NEAR (corner[0], 1.0 / 4.35 / raw, 1.0e-12);
    for (auto g : expectedGains (0.0, 0.0))
        EXPECT_NEAR (g, 0.5, 1.0e-12);
}

TEST (VectorField, RotatesCounterClockwiseAtItsRate)
{
    struct Case
    {
        double sampleRate;
        float rate; // turns per second
        bool reverse;
    };

    const Case cases[] { { 48000.0, 1.0f, false },
                         { 48000.0, 1.0f, true },
                         { 96000.0, 2.0f, false },
                         { 44100.0, 0.5f, true },
                         { 192000.0, 8.0f, false } };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (juce::String (tc.rate) + " Hz" + (tc.reverse ? " reversed" : "") + " at "
                      + juce::String (tc.sampleRate));
        Rig rig (tc.sampleRate);
        rig.set (1, ".angle", 0.0f);
        rig.set (1, ".radius", 10.0f);
        rig.set (1, ".rate", tc.rate);
        rig.set (1, ".dir", tc.reverse ? 1.0f : 0.0f);

        // Rate is a skewed knob: use the value the parameter actually holds.
        const double rate = rig.bare.state.getRawParameterValue ("rtrA1.rate")->load();
        ASSERT_NEAR (rate, tc.rate, 1.0e-4 * tc.rate);
        const double sign = tc.reverse ? -1.0 : 1.0;

        // An eighth, a quarter and a whole turn: the point follows (cos, sin) of the angle,
        // front first for a positive rate.
        int done = 0;
        for (double turns : { 0.125, 0.25, 1.0 })
        {
            const int until = (int) std::lround (turns / tc.rate * tc.sampleRate);
            const auto out = rig.render (1, until - done, constant (1.0f));
            done = until;

            const double angle = 2.0 * 3.14159265358979323846 * sign * rate * until / tc.sampleRate;
            const double x = std::cos (angle), y = std::sin (angle);
            // The single-precision phase drifts by up to about 1e-3 turn per turn.
            const double tolerance = 2.0e-3 + 5.0e-3 * turns;
            EXPECT_NEAR (rig.module.pointX[0].load(), x, tolerance) << turns << " turns";
            EXPECT_NEAR (rig.module.pointY[0].load(), y, tolerance) << turns << " turns";

            const auto gains = expectedGains (x, y);
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR (out[k].back(), 0.7 * gains[k], tolerance) << "corner " << k; // level 7
        }
    }

    // Rate 0 keeps the point still across blocks.
    Rig rig;
    rig.render (2, 10000, constant (1.0f));
    EXPECT_NEAR (rig.module.pointX[1].load(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (rig.module.pointY[1].load(), 0.7f, 1.0e-6f);
}

TEST (VectorField, PrepareReturnsTheRotationToItsStart)
{
    Rig rig;
    rig.set (3, ".rate", 3.0f);
    rig.render (3, 7000, constant (1.0f));
    ASSERT_GT (std::abs (rig.module.pointY[2].load()), 0.1f);

    rig.module.prepare (48000.0, 256);
    rig.render (3, 1, constant (1.0f));
    EXPECT_NEAR (rig.module.pointX[2].load(), -0.7f, 1.0e-3f); // channel 3 starts at the left
    EXPECT_NEAR (rig.module.pointY[2].load(), 0.0f, 1.0e-3f);
}

TEST (VectorField, LevelAndSilence)
{
    // Nothing patched: four silent outputs and dark lights, even while the points rotate.
    {
        Rig rig;
        for (int c = 1; c <= VectorField::numChannels; ++c)
            rig.set (c, ".rate", 4.0f);
        const auto out = rig.render (1, 2048, {});
        for (const auto& corner : out)
            EXPECT_TRUE (std::all_of (corner.begin(), corner.end(), [] (float v) { return v == 0.0f; }));
        for (const auto& light : rig.module.lights)
            EXPECT_EQ (light.load(), 0.0f);
    }

    // Level scales the signal and the light; level 0 silences the channel.
    for (float level : { 0.0f, 2.0f, 10.0f })
    {
        SCOPED_TRACE ("level " + juce::String (level));
        Rig rig;
        rig.set (2, ".level", level);
        const auto out = rig.render (2, 512, constant (3.0f));
        const auto gains = expectedGains (0.0, 0.7);
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR (out[k].back(), 3.0 * level * 0.1 * gains[k], 1.0e-5);
        EXPECT_NEAR (rig.module.lights[1].load(), std::min (3.0f * level * 0.1f * 0.25f, 1.0f), 1.0e-6f);
    }

    // Channels add up at the corners and ±100 V passes unclamped; non-finite samples read as 0 V.
    Rig rig;
    std::array<float, 4> sum {};
    for (int c = 1; c <= VectorField::numChannels; ++c)
    {
        for (int i = 0; i < 256; ++i)
            rig.module.inputs[(size_t) (VectorField::in1 + c - 1)].buffer[(size_t) i] = c % 2 == 0 ? 100.0f : -100.0f;
    }
    rig.module.process (256);
    const std::array<std::pair<double, double>, 4> points {
        { { 0.7, 0.0 }, { 0.0, 0.7 }, { -0.7, 0.0 }, { 0.0, -0.7 } }
    };
    for (size_t c = 0; c < 4; ++c)
    {
        const auto gains = expectedGains (points[c].first, points[c].second);
        for (size_t k = 0; k < 4; ++k)
            sum[k] += (float) ((c % 2 == 1 ? 100.0 : -100.0) * 0.7 * gains[k]);
    }
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (rig.module.outputs[VectorField::frontL + k].buffer[255], sum[k], 1.0e-3f);

    rig.module.inputs[VectorField::in1].buffer[10] = std::numeric_limits<float>::quiet_NaN();
    rig.module.inputs[VectorField::xcv1].buffer[11] = std::numeric_limits<float>::infinity();
    rig.module.inputs[VectorField::ycv2].buffer[12] = -std::numeric_limits<float>::infinity();
    rig.module.process (256);
    for (const auto& port : rig.module.outputs)
        EXPECT_TRUE (std::all_of (port.buffer.begin(), port.buffer.end(), [] (float v) { return std::isfinite (v); }));
}

} // namespace
} // namespace tulvex
