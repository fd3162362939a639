#include "modules/Conflux.h"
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

constexpr double pi = 3.14159265358979323846;

struct Output
{
    std::vector<float> left, right, env;
};

struct Rig : test::ModuleRig<Conflux>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("mixA", rate, block) {}

    // suffix ".level" or ".pan" with channel 1..6, or ".gain" / ".master" with channel 0.
    void set (int channel, const char* suffix, float value)
    {
        ModuleRig::set ((channel > 0 ? juce::String (channel) : juce::String()) + suffix, value);
    }

    // Renders `count` samples in blocks; jacks without a signal read 0 V.
    Output render (int count, const std::array<Signal, Conflux::numInputIds>& in)
    {
        test::PortSignals signals;
        for (size_t k = 0; k < in.size(); ++k)
            signals.push_back ({ (int) k, in[k] });

        const auto out = record (count, signals);
        return { out[Conflux::outL], out[Conflux::outR], out[Conflux::env] };
    }

    // Signals on input channel 1..6 only.
    Output renderChannel (int channel, int count, const Signal& signal)
    {
        std::array<Signal, Conflux::numInputIds> in {};
        in[(size_t) (Conflux::in1 + channel - 1)] = signal;
        return render (count, in);
    }
};

double panLeft (double pan)
{
    return std::cos ((pan + 1.0) * pi * 0.25);
}
double panRight (double pan)
{
    return std::sin ((pan + 1.0) * pi * 0.25);
}

TEST (Conflux, PanIsEqualPowerOnEveryChannel)
{
    // Defaults: level 6, master 7; 1 V DC.
    for (int channel = 1; channel <= Conflux::numChannels; ++channel)
        for (double pan : { -1.0, -0.5, 0.0, 0.3, 1.0 })
        {
            SCOPED_TRACE ("channel " + juce::String (channel) + ", pan " + juce::String (pan));
            Rig rig;
            rig.set (channel, ".pan", (float) pan);
            const auto out = rig.renderChannel (channel, 64, constant (1.0f));

            EXPECT_NEAR (out.left.back(), 0.6 * 0.7 * panLeft (pan), 1.0e-5);
            EXPECT_NEAR (out.right.back(), 0.6 * 0.7 * panRight (pan), 1.0e-5);
            EXPECT_NEAR (std::hypot (out.left.back(), out.right.back()), 0.42, 1.0e-5) << "constant power";
            EXPECT_NEAR (rig.module.channelLights[(size_t) (channel - 1)].load(), 0.132f, 1.0e-5f);

            for (int other = 1; other <= Conflux::numChannels; ++other)
            {
                if (other != channel)
                {
                    EXPECT_EQ (rig.module.channelLights[(size_t) (other - 1)].load(), 0.0f);
                }
            }
        }

    // The centred default: 0.6 x 0.7071 x 0.7 on each side.
    Rig rig;
    const auto out = rig.renderChannel (3, 16, constant (1.0f));
    EXPECT_NEAR (out.left.back(), 0.297, 5.0e-4);
    EXPECT_NEAR (out.right.back(), 0.297, 5.0e-4);
}

TEST (Conflux, PanCvMovesOnlyChannelsOneAndTwo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        int channel;
        float knob;
        float cv; // volts on that channel's pan CV
        double pan;
    };

    const Case cases[] {
        { 1, 0.0f, 5.0f, 1.0 },     // +5 V moves a centred channel fully right
        { 2, 0.0f, -2.5f, -0.5 },   // 0.2 per volt
        { 1, 0.6f, 5.0f, 1.0 },     // the sum is clamped
        { 2, -1.0f, 7.5f, 0.5 },    // added to the knob
        { 1, -0.4f, -50.0f, -1.0 }, // an extreme CV only reaches the edge
        { 2, 0.2f, nan, 0.2 },      // a non-finite CV reads as 0 V
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("channel " + juce::String (tc.channel) + ", cv " + juce::String (tc.cv));
        Rig rig;
        rig.set (tc.channel, ".pan", tc.knob);
        std::array<Signal, Conflux::numInputIds> in {};
        in[(size_t) (Conflux::in1 + tc.channel - 1)] = constant (1.0f);
        in[tc.channel == 1 ? Conflux::panCv1 : Conflux::panCv2] = constant (tc.cv);

        const auto out = rig.render (64, in);
        EXPECT_NEAR (out.left.back(), 0.42 * panLeft (tc.pan), 1.0e-5);
        EXPECT_NEAR (out.right.back(), 0.42 * panRight (tc.pan), 1.0e-5);
    }

    // The CV is read every sample: alternating +-5 V swings channel 2 between the sides.
    {
        Rig rig;
        std::array<Signal, Conflux::numInputIds> in {};
        in[Conflux::in2] = constant (1.0f);
        in[Conflux::panCv2] = [] (int i) { return i % 2 == 0 ? 5.0f : -5.0f; };
        const auto out = rig.render (8, in);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_NEAR (out.left[i], i % 2 == 0 ? 0.0f : 0.42f, 1.0e-5f);
            EXPECT_NEAR (out.right[i], i % 2 == 0 ? 0.42f : 0.0f, 1.0e-5f);
        }
    }

    // Both pan CVs patched leave channels 3..6 centred.
    for (int channel = 3; channel <= Conflux::numChannels; ++channel)
    {
        Rig rig;
        std::array<Signal, Conflux::numInputIds> in {};
        in[(size_t) (Conflux::in1 + channel - 1)] = constant (1.0f);
        in[Conflux::panCv1] = constant (5.0f);
        in[Conflux::panCv2] = constant (-5.0f);
        const auto out = rig.render (16, in);
        EXPECT_NEAR (out.left.back(), out.right.back(), 1.0e-6f) << "channel " << channel;
    }
}

TEST (Conflux, PreampBoostsChannelOneOnly)
{
    for (float gain : { 0.0f, 3.0f, 10.0f })
    {
        SCOPED_TRACE ("preamp " + juce::String (gain));
        const double preamp = gain * 0.9 + 1.0; // 1..10

        for (int channel : { 1, 2, 5 })
        {
            Rig rig;
            rig.set (0, ".gain", gain);
            rig.set (0, ".master", 10.0f);
            rig.set (channel, ".level", 5.0f);
            const auto out = rig.renderChannel (channel, 32, constant (-0.8f));

            const double w = -0.4 * (channel == 1 ? preamp : 1.0);
            EXPECT_NEAR (out.left.back(), w * std::sqrt (0.5), 1.0e-5 * preamp);
            EXPECT_NEAR (out.right.back(), w * std::sqrt (0.5), 1.0e-5 * preamp);
            EXPECT_NEAR (rig.module.channelLights[(size_t) (channel - 1)].load(), std::min (std::abs (w) * 0.22, 1.0),
                         1.0e-5);
        }
    }
}

TEST (Conflux, MasterScalesTheOutputsAndTheirLights)
{
    struct Case
    {
        float master;
        float level;
        float in; // volts on channel 4, centred
    };

    const Case cases[] { { 10.0f, 10.0f, 2.0f }, { 7.0f, 6.0f, 3.0f }, { 2.5f, 8.0f, -4.0f }, { 0.0f, 10.0f, 5.0f } };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("master " + juce::String (tc.master));
        Rig rig;
        rig.set (0, ".master", tc.master);
        rig.set (4, ".level", tc.level);
        const auto out = rig.renderChannel (4, 128, constant (tc.in));

        const double side = tc.in * tc.level * 0.1 * std::sqrt (0.5) * tc.master * 0.1;
        EXPECT_NEAR (out.left.back(), side, 1.0e-5);
        EXPECT_NEAR (out.right.back(), side, 1.0e-5);
        EXPECT_NEAR (rig.module.leftLight.load(), std::min (std::abs (side) * 0.22, 1.0), 1.0e-5);
        EXPECT_NEAR (rig.module.rightLight.load(), std::min (std::abs (side) * 0.22, 1.0), 1.0e-5);
        // The channel light shows the input after its level, whatever the master.
        EXPECT_NEAR (rig.module.channelLights[3].load(), std::min (std::abs (tc.in * tc.level * 0.1) * 0.22, 1.0),
                     1.0e-5);
    }

    // Six channels at level 10 with 5 V sum far above 10 V: the outputs are not clipped; only the
    // envelope and the lights are limited.
    Rig rig;
    rig.set (0, ".master", 10.0f);
    std::array<Signal, Conflux::numInputIds> in {};
    for (int c = 1; c <= Conflux::numChannels; ++c)
    {
        rig.set (c, ".level", 10.0f);
        in[(size_t) (Conflux::in1 + c - 1)] = constant (5.0f);
    }
    const auto out = rig.render (4800, in);
    EXPECT_NEAR (out.left.back(), 30.0 * std::sqrt (0.5), 1.0e-4);
    EXPECT_NEAR (out.right.back(), 30.0 * std::sqrt (0.5), 1.0e-4);
    EXPECT_EQ (out.env.back(), 10.0f);
    EXPECT_EQ (rig.module.leftLight.load(), 1.0f);
    EXPECT_EQ (rig.module.channelLights[5].load(), 1.0f);
}

TEST (Conflux, EnvelopeFollowsOutputLoudnessIn20Milliseconds)
{
    // Level 10, master 10, centred: each side carries 0.7071 x the input.
    for (double sampleRate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (sampleRate);
        Rig rig (sampleRate);
        rig.set (0, ".master", 10.0f);
        rig.set (3, ".level", 10.0f);

        // A +-7.07 V square wave: a steady +-5 V on both sides settles at 10 V (the
        // single-precision follower stops a little short at high rates).
        const auto loud = rig.renderChannel (3, (int) (0.3 * sampleRate),
                                             [] (int i) { return (i / 10) % 2 == 0 ? 7.0710678f : -7.0710678f; });
        EXPECT_NEAR (loud.env.back(), 10.0f, 3.0e-3f);

        // A falling step decays with the 20 ms time constant, reaching 1/e of its start.
        rig.set (0, ".master", 0.0f);
        const auto quiet = rig.renderChannel (3, (int) (0.1 * sampleRate), constant (7.0f));
        const auto crossing = std::find_if (quiet.env.begin(), quiet.env.end(),
                                            [] (float v) { return v <= 10.0f * (float) std::exp (-1.0); })
                              - quiet.env.begin();
        EXPECT_NEAR ((double) crossing + 1.0, 0.02 * sampleRate, 0.002 * 0.02 * sampleRate + 2.0);
        EXPECT_EQ (quiet.left.back(), 0.0f);
        EXPECT_EQ (rig.module.leftLight.load(), 0.0f) << "master 0 darkens the output lights";
        EXPECT_GT (rig.module.channelLights[2].load(), 0.9f) << "while the channel light still shows the input";
    }

    // A DC level: the envelope is twice the mean of |left| and |right|.
    Rig rig;
    rig.set (0, ".master", 10.0f);
    rig.set (2, ".level", 10.0f);
    rig.set (2, ".pan", -1.0f);
    EXPECT_NEAR (rig.renderChannel (2, 48000, constant (-3.0f)).env.back(), 3.0f, 5.0e-4f);
}

TEST (Conflux, EmptyBlockAndNonFiniteInputs)
{
    Rig rig;
    std::array<Signal, Conflux::numInputIds> in {};
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = constant (4.0f);
    rig.render (256, in);
    ASSERT_GT (rig.module.leftLight.load(), 0.0f);

    rig.module.process (0);
    for (const auto& light : rig.module.channelLights)
        EXPECT_EQ (light.load(), 0.0f);
    EXPECT_EQ (rig.module.leftLight.load(), 0.0f);
    EXPECT_EQ (rig.module.rightLight.load(), 0.0f);

    // Non-finite samples read as 0 V and leave the envelope finite.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };
    for (size_t k = 0; k < in.size(); ++k)
        in[k] = [&bad, k] (int i) { return (i + (int) k) % 3 == 0 ? bad[(size_t) i % 3] : 100.0f; };

    const auto out = rig.render (1024, in);
    for (const auto* samples : { &out.left, &out.right, &out.env })
        EXPECT_TRUE (std::all_of (samples->begin(), samples->end(), [] (float v) { return std::isfinite (v); }));
    EXPECT_EQ (out.env.back(), 10.0f);
}

} // namespace
} // namespace tulvex
