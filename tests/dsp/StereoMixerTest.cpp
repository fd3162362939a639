/*
 * Checks the six-channel stereo mixer with steady inputs. mixSteady turns six channel voltages and
 * two pan CVs into constant n-sample arrays, calls render once and keeps the left, right and
 * envelope buffers together with the returned peaks. A table of cases covers level, pan, pan CV,
 * preamp and master. Each case uses a new mixer, reset to 48 kHz, so no state carries over. The
 * envelope test instead reuses one mixer across three blocks, so each block starts from the
 * previous block's envelope.
 */
#include "dsp/StereoMixer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

// One rendered block: the three output buffers plus the peaks that render returns.
struct Mix
{
    std::vector<float> left, right, env;
    StereoMixer::Peaks peaks;
};

// One block of n samples with a steady voltage on each channel and pan CV.
Mix mixSteady (StereoMixer& mixer, const std::array<float, 6>& volts, const std::array<float, 2>& panVolts,
               const StereoMixer::Settings& settings, int n)
{
    // The vectors own the samples, and the pointer arrays only point into them. Each vector is
    // filled before its pointer is taken, so later growth cannot move the data.
    std::vector<std::vector<float>> in (6), cv (2);
    const float* inPointers[6];
    const float* cvPointers[2];
    for (size_t c = 0; c < 6; ++c)
    {
        in[c].assign ((size_t) n, volts[c]);
        inPointers[c] = in[c].data();
    }
    for (size_t c = 0; c < 2; ++c)
    {
        cv[c].assign ((size_t) n, panVolts[c]);
        cvPointers[c] = cv[c].data();
    }

    // The outputs start zeroed, so any sample that render does not write reads as 0 V.
    Mix mix;
    mix.left.assign ((size_t) n, 0.0f);
    mix.right.assign ((size_t) n, 0.0f);
    mix.env.assign ((size_t) n, 0.0f);
    mix.peaks = mixer.render (inPointers, cvPointers, mix.left.data(), mix.right.data(), mix.env.data(), n, settings);
    return mix;
}

TEST (StereoMixer, LevelsPansPreampAndMaster)
{
    struct Case
    {
        const char* name;
        int channel; // 0..5
        float level, pan, panCv, preamp, master, volts;
        float left, right;
    };

    // At pan 0 each side gets sqrt(0.5), about 0.7071, so a centred 1 V at full level comes out as
    // 0.7071 V on both sides.
    const float centre = std::sqrt (0.5f);
    // Worked cases: "hard left at half level" takes level 5 of 10 on 2 V and gives 1 V left.
    // "master scales the sum" takes 4 V at master 2.5 of 10 and gives 1 V. The preamp case takes
    // 0.5 V times 10 and gives 5 V.
    const Case cases[] {
        { "centred, full levels", 2, 10.0f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f, centre, centre },
        { "hard left at half level", 4, 5.0f, -1.0f, 0.0f, 0.0f, 10.0f, 2.0f, 1.0f, 0.0f },
        { "master scales the sum", 5, 10.0f, 1.0f, 0.0f, 0.0f, 2.5f, 4.0f, 0.0f, 1.0f },
        { "preamp 10x on channel 1 only", 0, 10.0f, -1.0f, 0.0f, 10.0f, 10.0f, 0.5f, 5.0f, 0.0f },
        { "no preamp elsewhere", 3, 10.0f, -1.0f, 0.0f, 10.0f, 10.0f, 0.5f, 0.5f, 0.0f },
        { "pan CV: +5 V moves fully right", 0, 10.0f, 0.0f, 5.0f, 0.0f, 10.0f, 1.0f, 0.0f, 1.0f },
        { "pan CV clamped with the knob", 1, 10.0f, 0.5f, 50.0f, 0.0f, 10.0f, 1.0f, 0.0f, 1.0f },
        { "inputs are not clamped", 2, 10.0f, -1.0f, 0.0f, 0.0f, 10.0f, 40.0f, 40.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StereoMixer mixer;
        mixer.reset (48000.0);

        StereoMixer::Settings settings;
        settings.level[(size_t) c.channel] = c.level;
        settings.pan[(size_t) c.channel] = c.pan;
        settings.preampGain = c.preamp;
        settings.master = c.master;

        std::array<float, 6> volts {};
        volts[(size_t) c.channel] = c.volts;
        std::array<float, 2> cv {};
        // Only channels 0 and 1 have pan CV inputs, since the cv array holds two entries.
        if (c.channel < 2)
            cv[(size_t) c.channel] = c.panCv;

        const auto mix = mixSteady (mixer, volts, cv, settings, 16);
        // The tolerance grows with the expected value, so the 40 V case gets 4e-4 V rather than
        // 1e-5 V.
        EXPECT_NEAR (mix.left.back(), c.left, 1.0e-5f * std::max (1.0f, c.left));
        EXPECT_NEAR (mix.right.back(), c.right, 1.0e-5f * std::max (1.0f, c.right));
        // The left peak is compared with the magnitude of the left output.
        EXPECT_NEAR (mix.peaks.left, std::abs (c.left), 1.0e-4f * std::max (1.0f, c.left));
    }
}

TEST (StereoMixer, EnvelopeFollowsTheOutputWith20msTimeConstant)
{
    StereoMixer mixer;
    mixer.reset (48000.0);

    StereoMixer::Settings settings;
    settings.level[2] = 10.0f;
    settings.pan[2] = -1.0f;
    settings.master = 10.0f;

    // 3 V hard left: (|L| + |R|) / 2 = 1.5 V, so env approaches 3 V; after 20 ms (960 samples)
    // it has covered 1 - 1/e of the way.
    const auto mix = mixSteady (mixer, { 0, 0, 3.0f, 0, 0, 0 }, { 0, 0 }, settings, 960);
    // 960 samples is 20 ms at 48 kHz. The env output approaches 3 V while the stored envelope
    // approaches 1.5 V, so the output is twice the internal level.
    EXPECT_NEAR (mix.env.back(), 3.0f * (1.0f - std::exp (-1.0f)), 2.0e-3f);
    EXPECT_NEAR (mixer.envelope, 1.5f * (1.0f - std::exp (-1.0f)), 1.0e-3f);

    // Loud inputs clip the envelope output at 10 V, and a non-finite sample reads as 0 V.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The same mixer continues from the previous block, and after a full second at 100 V the env
    // output sits at its 10 V limit.
    const auto loud = mixSteady (mixer, { 0, 0, 100.0f, 0, 0, 0 }, { 0, 0 }, settings, 48000);
    EXPECT_EQ (loud.env.back(), 10.0f);
    // Runs after the loud block, so the finiteness check also covers an envelope that already held
    // a large value.
    const auto silent = mixSteady (mixer, { nan, nan, nan, nan, nan, nan }, { nan, nan }, settings, 8);
    EXPECT_EQ (silent.left.back(), 0.0f);
    EXPECT_TRUE (std::isfinite (mixer.envelope));
}

} // namespace
} // namespace tulvex
