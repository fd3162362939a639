#include "dsp/LowPassGate.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

// Renders `count` samples of a steady input and CV; returns the output and the last d.
struct Run
{
    std::vector<float> out;
    float d = 0.0f;
};

Run render (LowPassGate::Channel& state, const std::vector<float>& in, float cv, float knob, int mode)
{
    const auto coefficients = LowPassGate::Coefficients::make (sampleRate);
    const std::vector<float> cvs (in.size(), cv);
    Run run;
    run.out.resize (in.size());
    run.d = LowPassGate::process (state, coefficients, in.data(), cvs.data(), run.out.data(), (int) in.size(), knob,
                                  mode, sampleRate);
    return run;
}

TEST (LowPassGate, CoefficientsAreTheFourTimeConstants)
{
    // 1 - exp (-1 / (48000 T)) for T = 1.5, 45, 5 and 180 ms, within the float step just below 1
    // (the subtraction is in float).
    const auto c = LowPassGate::Coefficients::make (sampleRate);
    constexpr double step = 6.0e-8;
    EXPECT_NEAR (c.stage1Rise, 0.0137929, step);
    EXPECT_NEAR (c.stage1Fall, 0.000462856, step);
    EXPECT_NEAR (c.stage2Rise, 0.00415800, step);
    EXPECT_NEAR (c.stage2Fall, 0.000115734, step);
}

TEST (LowPassGate, SettledGateScalesByTheSquareOfItsControl)
{
    struct Case
    {
        float knob, cv, d;
    };

    // d settles on clamp (knob + cv / 10, 0, 1); the gate mode passes x d^2 through 6 tanh (y / 6).
    for (const auto& c : { Case { 1.0f, 0.0f, 1.0f }, Case { 0.5f, 0.0f, 0.5f }, Case { 0.2f, 3.0f, 0.5f },
                           Case { 0.4f, 20.0f, 1.0f }, Case { 1.0f, -10.0f, 0.0f } })
    {
        SCOPED_TRACE (c.knob);
        LowPassGate::Channel state;
        const auto run = render (state, std::vector<float> (96000, 2.0f), c.cv, c.knob, LowPassGate::gate);
        EXPECT_NEAR (run.d, c.d, 1.0e-4);
        EXPECT_NEAR (run.out.back(), 6.0 * std::tanh (2.0 * c.d * c.d / 6.0), 1.0e-3);
    }
}

TEST (LowPassGate, ClosedFilterPassesDcAndCutsHighs)
{
    // Closed: two one-poles at 18 Hz. DC passes whole; 2 kHz falls by 1 / (1 + (tan (pi f / sr) / tan (pi 18 / sr))^2).
    LowPassGate::Channel dcState;
    const auto dc = render (dcState, std::vector<float> (96000, 0.5f), 0.0f, 0.0f, LowPassGate::filter);
    EXPECT_NEAR (dc.out.back(), 6.0 * std::tanh (0.5 / 6.0), 1.0e-3);

    const double f = 2000.0;
    std::vector<float> sine (96000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * M_PI * f * (double) i / sampleRate);

    LowPassGate::Channel state;
    const auto run = render (state, sine, 0.0f, 0.0f, LowPassGate::filter);
    double sum = 0.0;
    for (size_t i = 48000; i < run.out.size(); ++i)
        sum += (double) run.out[i] * run.out[i];

    const auto ratio = std::tan (M_PI * f / sampleRate) / std::tan (M_PI * 18.0 / sampleRate);
    EXPECT_NEAR (std::sqrt (2.0 * sum / 48000.0), 1.0 / (1.0 + ratio * ratio), 2.0e-5);
}

TEST (LowPassGate, NonFiniteInputsLeaveTheStateFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int mode : { LowPassGate::gate, LowPassGate::combo, LowPassGate::filter })
    {
        LowPassGate::Channel state;
        const auto run = render (state, { nan, inf, -inf, 1.0f, nan }, nan, 1.0f, mode);
        for (auto v : run.out)
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_TRUE (std::isfinite (state.z1) && std::isfinite (state.z2) && std::isfinite (state.stage1));
        EXPECT_GT (run.d, 0.0f); // the NaN CV read as 0 V, so the full knob opened it
    }
}

TEST (LowPassGate, ChannelsSideBySideRenderAsEachAlone)
{
    // 300 samples: several stretches and a partial one; each channel its own mode, knob and signals.
    constexpr int count = 300;
    constexpr int modes[] = { LowPassGate::gate, LowPassGate::combo, LowPassGate::filter, LowPassGate::combo };
    constexpr float knobs[] = { 0.2f, 0.5f, 0.8f, 0.0f };
    const auto coefficients = LowPassGate::Coefficients::make (sampleRate);

    std::vector<float> in[4], cv[4], together[4], alone[4];
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < count; ++j)
        {
            in[c].push_back ((float) (4.0 * std::sin (0.05 * (c + 1) * j)));
            cv[c].push_back (j % (90 + 20 * c) < 40 ? 6.0f - (float) c : -2.0f);
            together[c].push_back (0.0f);
            alone[c].push_back (0.0f);
        }

    LowPassGate::Channel sideBySide[4];
    LowPassGate::ChannelBlock blocks[4];
    for (int c = 0; c < 4; ++c)
        blocks[c] = { &sideBySide[c], in[c].data(), cv[c].data(), together[c].data(), knobs[c], modes[c] };
    LowPassGate::processChannels (blocks, 4, coefficients, count, sampleRate);

    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE (c);
        LowPassGate::Channel single;
        const float d = LowPassGate::process (single, coefficients, in[c].data(), cv[c].data(), alone[c].data(), count,
                                              knobs[c], modes[c], sampleRate);
        EXPECT_EQ (together[c], alone[c]);
        EXPECT_EQ (blocks[c].d, d);
        EXPECT_EQ (sideBySide[c].z2, single.z2);
        EXPECT_EQ (sideBySide[c].stage2, single.stage2);
    }
    EXPECT_EQ (sideBySide[0].z1, 0.0f); // the gate channel's filter state stayed as it was
}

// A block where every channel gates skips the filter: the samples, d and the stages are those the
// same channels give beside a filtering one, and the filter states left by an earlier filtering
// block stay as they were.
TEST (LowPassGate, GatesAloneRenderAsBesideAFilter)
{
    constexpr int count = 203;
    const auto coefficients = LowPassGate::Coefficients::make (sampleRate);
    std::vector<float> in[4], cv[4];
    for (int c = 0; c < 4; ++c)
        for (int j = 0; j < count; ++j)
        {
            in[c].push_back ((float) (4.0 * std::sin (0.04 * (c + 2) * j)));
            cv[c].push_back ((float) (7.0 * std::sin (0.02 * j + c)));
        }

    // [0]: three gates alone; [1]: the same three beside a filter in the fourth lane.
    LowPassGate::Channel state[2][4];
    std::vector<float> out[2][4];
    for (int w = 0; w < 2; ++w)
    {
        LowPassGate::ChannelBlock blocks[4];
        for (int c = 0; c < 4; ++c)
        {
            out[w][c].assign (count, 0.0f);
            blocks[c] = { &state[w][c], in[c].data(), cv[c].data(), out[w][c].data(), 0.3f, LowPassGate::filter };
        }
        LowPassGate::processChannels (blocks, 4, coefficients, count, sampleRate); // leaves filter states

        for (int c = 0; c < 3; ++c)
            blocks[c].mode = LowPassGate::gate;
        LowPassGate::processChannels (blocks, w == 0 ? 3 : 4, coefficients, count, sampleRate);
    }

    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        EXPECT_EQ (out[0][c], out[1][c]);
        EXPECT_EQ (state[0][c].stage1, state[1][c].stage1);
        EXPECT_EQ (state[0][c].stage2, state[1][c].stage2);
        EXPECT_NE (state[0][c].z1, 0.0f);
        EXPECT_EQ (state[0][c].z1, state[1][c].z1);
        EXPECT_EQ (state[0][c].z2, state[1][c].z2);
    }
}

// The AVX2 compilation does the SSE2 one's operations in the same order, so the samples agree to
// the last bit (on a processor without AVX2 both calls run SSE2). Moving and held controls in
// every mode, a block with a partial stretch and a partial group of four.
TEST (LowPassGate, BothVectorWidthsRenderTheSameSamples)
{
    constexpr int count = 203;
    struct Case
    {
        int modes[4];
        float knob;
    };
    const Case cases[] = {
        { { LowPassGate::combo, LowPassGate::combo, LowPassGate::combo, LowPassGate::combo }, 0.0f },
        { { LowPassGate::gate, LowPassGate::filter, LowPassGate::combo, LowPassGate::gate }, 0.3f },
        { { LowPassGate::filter, LowPassGate::filter, LowPassGate::gate, LowPassGate::combo }, 1.0f },
        { { LowPassGate::gate, LowPassGate::gate, LowPassGate::gate, LowPassGate::gate }, 0.6f },
    };
    const auto coefficients = LowPassGate::Coefficients::make (96000.0);

    for (const auto& testCase : cases)
    {
        std::vector<float> in[4], cv[4], out[2][4];
        LowPassGate::Channel state[2][4];
        LowPassGate::ChannelBlock blocks[2][4];
        for (int c = 0; c < 4; ++c)
        {
            for (int j = 0; j < count; ++j)
            {
                in[c].push_back ((float) (5.0 * std::sin (0.07 * (c + 1) * j)));
                cv[c].push_back (c == 3 ? 2.0f : (float) (8.0 * std::sin (0.03 * j + c)));
            }
            for (int w = 0; w < 2; ++w)
            {
                out[w][c].assign (count, 0.0f);
                blocks[w][c] = { &state[w][c],     in[c].data(),  cv[c].data(),
                                 out[w][c].data(), testCase.knob, testCase.modes[c] };
            }
        }
        LowPassGate::processChannels (blocks[0], 4, coefficients, count, 96000.0, false);
        LowPassGate::processChannels (blocks[1], 4, coefficients, count, 96000.0, true);

        for (int c = 0; c < 4; ++c)
        {
            SCOPED_TRACE (c);
            EXPECT_EQ (out[0][c], out[1][c]);
            EXPECT_EQ (blocks[0][c].d, blocks[1][c].d);
            EXPECT_EQ (state[0][c].z2, state[1][c].z2);
            EXPECT_EQ (state[0][c].stage2, state[1][c].stage2);
        }
    }
}

} // namespace
} // namespace tulvex::dsp
