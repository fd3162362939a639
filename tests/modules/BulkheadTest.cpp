/*
 * Tests Bulkhead, a four-channel module whose per-channel type turns each channel into an
 * attenuverter-offset, slew, attack-release envelope, VCA or LFO. A small rig drives one channel
 * at a time. It sets that channel's ".type", ".k1" and ".k2" parameters, feeds its in and mod
 * jacks from signal functions, and renders block by block. Timing cases measure one-pole time
 * constants by the first sample that crosses 1 - 1/e of a step. Closing cases check that a type
 * change or prepare() clears the channel's running state, and that non-finite samples never stay
 * in any type's output.
 */
#include "modules/Bulkhead.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tulvex
{
namespace
{

using test::constant;
using test::Signal;
using test::zeroCrossingFrequency;

constexpr double pi = 3.14159265358979323846;
// e^-1: a one-pole step response covers 1 - 1/e (about 63.2%) of the step after one time constant,
// and a fall decays to 1/e of its start in the same time.
const double oneOverE = std::exp (-1.0);

struct Rig : test::ModuleRig<Bulkhead>
{
    // Defaults are 48 kHz and 256-sample blocks; tests that need a rate or block size to line up
    // with a cycle pass their own.
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("mmA", rate, block) {}

    // channel 1..4
    void set (int channel, const char* suffix, float value) { ModuleRig::set (juce::String (channel) + suffix, value); }

    // The type parameter holds the enum's index as a float, so Bulkhead::Type values are cast
    // straight across.
    void setType (int channel, Bulkhead::Type type) { set (channel, ".type", (float) type); }

    // Renders `count` samples of channel 1..4 in blocks, feeding its in and mod jacks; signals
    // are read at absolute indices from `start`.
    std::vector<float> render (int channel, int count, const Signal& in, const Signal& mod = {}, int start = 0)
    {
        // Channels are 1-based here and 0-based in Bulkhead's jack tables.
        const auto c = (size_t) (channel - 1);
        // record() gives one buffer per output; only the rendered channel's output, out1 + channel
        // - 1, is returned.
        return record (count, { { Bulkhead::channelInputs[c], in }, { Bulkhead::channelMods[c], mod } },
                       start)[(size_t) (Bulkhead::out1 + channel - 1)];
    }

    // Rounds to the nearest sample: 2.0 s at 48 kHz gives 96000, 0.15 s at 44.1 kHz gives 6615.
    int samples (double seconds) const { return (int) std::lround (seconds * sampleRate); }
};

// Index of the first sample at or after `from` where `reached` holds, or -1.
int firstIndex (const std::vector<float>& v, int from, const std::function<bool (float)>& reached)
{
    // Scans forward only, so a fall can be timed from the sample where the input drops.
    for (size_t i = (size_t) from; i < v.size(); ++i)
        if (reached (v[i]))
            return (int) i;
    // A missed crossing returns -1, and the timing check that follows then fails on its value.
    return -1;
}

TEST (Bulkhead, AttenScalesAndOffsetsWithoutClamping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        float k1;
        float k2;
        float in;
        float expected; // volts
    };

    // Every expected value fits in * K1 / 10 + (K2 - 5). For example, "K1 10 passes the input"
    // gives -4 * 1 + (7.5 - 5) = -1.5 V.
    const Case cases[] {
        { "defaults halve the input", 5.0f, 5.0f, 3.0f, 1.5f },
        { "K2 10 adds +5 V", 5.0f, 10.0f, 3.0f, 6.5f },
        { "K2 0 adds -5 V", 5.0f, 0.0f, 3.0f, -3.5f },
        { "K1 0 leaves the offset", 0.0f, 10.0f, 3.0f, 5.0f },
        { "K1 10 passes the input", 10.0f, 7.5f, -4.0f, -1.5f },
        { "100 V is not clamped", 10.0f, 5.0f, -100.0f, -100.0f },
        { "NaN reads as 0 V", 8.0f, 2.0f, nan, -3.0f },
    };

    // Channels 1 and 3 run the same cases, so the type and knobs are read per channel.
    for (const auto& tc : cases)
        for (int channel : { 1, 3 })
        {
            SCOPED_TRACE (juce::String (tc.name) + ", channel " + juce::String (channel));
            Rig rig;
            rig.setType (channel, Bulkhead::atten);
            rig.set (channel, ".k1", tc.k1);
            rig.set (channel, ".k2", tc.k2);

            // The mod jack carries a steady 7 V that none of the expected values include, which
            // checks that atten ignores mod.
            for (auto v : rig.render (channel, 300, constant (tc.in), constant (7.0f)))
                ASSERT_NEAR (v, tc.expected, 1.0e-4f);

            // The channel light reads |out| * 0.12, capped at 1: 6.5 V lights 0.78 and 100 V
            // lights 1.
            EXPECT_NEAR (rig.module.lights[(size_t) (channel - 1)].load(),
                         std::min (std::abs (tc.expected) * 0.12f, 1.0f), 1.0e-5f);
        }
}

TEST (Bulkhead, SlewRisesAndFallsWithItsTimeConstants)
{
    struct Case
    {
        double sampleRate;
        float k1;
        float k2;
        double riseSeconds; // time constant; 0 follows at once
        double fallSeconds;
    };

    // In these cases, K1 sets the rise constant and K2 the fall constant, both scaled the same
    // way: 10 gives 0.25 s, 4 gives 0.1 s and 2 gives 0.05 s. At 0.05 the channel follows with no
    // lag.
    const Case cases[] {
        { 48000.0, 10.0f, 10.0f, 0.25, 0.25 },
        { 96000.0, 4.0f, 2.0f, 0.1, 0.05 },
        { 44100.0, 0.05f, 6.0f, 0.0, 0.15 },
        { 192000.0, 2.0f, 0.05f, 0.05, 0.0 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("K1 " + juce::String (tc.k1) + ", K2 " + juce::String (tc.k2) + " at "
                      + juce::String (tc.sampleRate));
        Rig rig (tc.sampleRate);
        rig.setType (1, Bulkhead::slew);
        rig.set (1, ".k1", tc.k1);
        rig.set (1, ".k2", tc.k2);

        const int hold = rig.samples (2.0);
        // A 10 V step held for 2 s, which is eight rise constants at the slowest case, then 0 V
        // for another 2 s.
        const auto out = rig.render (1, 2 * hold, [hold] (int i) { return i < hold ? 10.0f : 0.0f; });

        if (tc.riseSeconds == 0.0)
        {
            EXPECT_EQ (out[0], 10.0f) << "follows a rise at once";
        }
        else
        {
            const auto crossing = firstIndex (out, 0, [] (float v) { return v >= 10.0f * (1.0f - (float) oneOverE); });
            // Index i is the (i + 1)th sample, so one is added. The tolerance is 0.2% plus two
            // samples: at 96 kHz and 0.1 s, that is 9600 ± 21.2 samples.
            EXPECT_NEAR (crossing + 1, tc.riseSeconds * tc.sampleRate, 0.002 * tc.riseSeconds * tc.sampleRate + 2);
        }

        EXPECT_NEAR (out[(size_t) hold - 1], 10.0f, 0.01f);
        // The fall is timed against the level actually reached, not 10 V, so a rise that is not
        // quite finished does not skew the 1/e threshold.
        const float top = out[(size_t) hold - 1];

        if (tc.fallSeconds == 0.0)
        {
            EXPECT_EQ (out[(size_t) hold], 0.0f) << "follows a fall at once";
        }
        else
        {
            const auto crossing = firstIndex (out, hold, [top] (float v) { return v <= top * (float) oneOverE; });
            EXPECT_NEAR (crossing - hold + 1, tc.fallSeconds * tc.sampleRate,
                         0.002 * tc.fallSeconds * tc.sampleRate + 2);
        }
    }

    // Not clamped: a 100 V step arrives at once with K1 0.
    Rig rig;
    rig.setType (2, Bulkhead::slew);
    rig.set (2, ".k1", 0.0f);
    // Four samples show that a 100 V step with no lag arrives whole.
    EXPECT_EQ (rig.render (2, 4, constant (100.0f)).back(), 100.0f);
}

TEST (Bulkhead, AttackReleaseEnvelopeGatesAbove2Point5Volts)
{
    // Exactly 2.5 V does not gate; just above it does.
    {
        Rig rig;
        rig.setType (1, Bulkhead::attackRelease);
        // At exactly 2.5 V the gate stays shut and the output stays 0. The same rig then gets
        // 2.501 V, so the gate condition is strictly greater than 2.5 V.
        for (auto v : rig.render (1, 2000, constant (2.5f)))
            ASSERT_EQ (v, 0.0f);
        EXPECT_GT (rig.render (1, 2000, constant (2.501f)).back(), 1.0f);
    }

    struct Case
    {
        double sampleRate;
        float k1;
        float k2;
        double attackSeconds; // time constants
        double releaseSeconds;
    };

    // K1 sets attack and K2 sets release. The third case shows the lower limits with both knobs at
    // 0: 1 ms attack and 2 ms release.
    const Case cases[] {
        { 48000.0, 10.0f, 10.0f, 0.5, 1.0 },
        { 96000.0, 4.0f, 3.0f, 0.2, 0.3 },
        { 44100.0, 0.0f, 0.0f, 0.001, 0.002 }, // the floors
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("K1 " + juce::String (tc.k1) + ", K2 " + juce::String (tc.k2) + " at "
                      + juce::String (tc.sampleRate));
        Rig rig (tc.sampleRate);
        rig.setType (4, Bulkhead::attackRelease);
        rig.set (4, ".k1", tc.k1);
        rig.set (4, ".k2", tc.k2);

        // Eight attack constants leave the envelope within 10 * e^-8 (about 3.4 mV) of its 10 V
        // peak, inside the 0.01 V check below. Four release constants cover the 1/e crossing.
        const int hold = rig.samples (8.0 * tc.attackSeconds);
        const int total = hold + rig.samples (4.0 * tc.releaseSeconds);
        const auto out = rig.render (4, total, [hold] (int i) { return i < hold ? 5.0f : 0.0f; });

        const auto attack = firstIndex (out, 0, [] (float v) { return v >= 10.0f * (1.0f - (float) oneOverE); });
        EXPECT_NEAR (attack + 1, tc.attackSeconds * tc.sampleRate, 0.002 * tc.attackSeconds * tc.sampleRate + 2);

        const float top = out[(size_t) hold - 1];
        EXPECT_NEAR (top, 10.0f, 0.01f) << "the envelope peaks at 10 V";

        const auto release = firstIndex (out, hold, [top] (float v) { return v <= top * (float) oneOverE; });
        EXPECT_NEAR (release - hold + 1, tc.releaseSeconds * tc.sampleRate,
                     0.002 * tc.releaseSeconds * tc.sampleRate + 2);
    }
}

TEST (Bulkhead, VcaGainFollowsModulation)
{
    struct Case
    {
        const char* name;
        float k1;
        float mod;
        float gain; // settled output / input
    };

    // In these cases the settled gain is (0.2 + 0.13 * K1) * clamp (mod / 10, 0, 1). At K1 5 this
    // gives 0.85 * 0.5 = 0.425 for 5 V mod.
    const Case cases[] {
        { "nothing on mod is silent", 5.0f, 0.0f, 0.0f },
        { "+10 V opens fully", 5.0f, 10.0f, 0.85f },
        { "half open", 5.0f, 5.0f, 0.425f },
        { "negative mod closes", 5.0f, -5.0f, 0.0f },
        { "mod above 10 V is limited to fully open", 5.0f, 40.0f, 0.85f },
        { "K1 0 sets the lowest gain", 0.0f, 10.0f, 0.2f },
        { "K1 10 sets the highest gain", 10.0f, 10.0f, 1.5f },
    };

    for (const auto& tc : cases)
        for (int channel : { 2, 3 })
        {
            SCOPED_TRACE (juce::String (tc.name) + ", channel " + juce::String (channel));
            Rig rig;
            rig.setType (channel, Bulkhead::vca);
            rig.set (channel, ".k1", tc.k1);

            // The input alternates ±4 V each sample. The last two samples then show the gain with
            // both signs after one second of smoothing.
            const auto out = rig.render (
                channel, rig.samples (1.0), [] (int i) { return i % 2 == 0 ? 4.0f : -4.0f; }, constant (tc.mod));
            // The single-precision smoother stops about 1e-4 short of its target.
            EXPECT_NEAR (out[out.size() - 2], 4.0f * tc.gain, 5.0e-4f);
            EXPECT_NEAR (out.back(), -4.0f * tc.gain, 5.0e-4f);
        }

    // K2 sets the smoothing time constant: 0.1 s at 10, the 0.5 ms floor at 0.
    for (auto [k2, seconds] : { std::pair { 10.0f, 0.1 }, std::pair { 3.0f, 0.03 }, std::pair { 0.0f, 0.0005 } })
    {
        SCOPED_TRACE ("K2 " + juce::String (k2));
        Rig rig (96000.0);
        rig.setType (3, Bulkhead::vca);
        rig.set (3, ".k1", 10.0f);
        rig.set (3, ".k2", k2);

        // Five time constants at 96 kHz: 2 V at gain 1.5 settles toward 3 V, and the first
        // crossing of 3 * (1 - 1/e) V times the smoother.
        const auto out = rig.render (3, rig.samples (5.0 * seconds), constant (2.0f), constant (10.0f));
        const auto crossing = firstIndex (out, 0, [] (float v) { return v >= 3.0f * (1.0f - (float) oneOverE); });
        EXPECT_NEAR (crossing + 1, seconds * 96000.0, 0.002 * seconds * 96000.0 + 2);
    }
}

TEST (Bulkhead, LfoRateFollowsK1AndModulation)
{
    struct Case
    {
        float k1;
        float mod;
        double frequency; // Hz: 1250^r * 0.02 with r = clamp (mod * 0.02 + K1 * 0.1, 0, 1)
        double sampleRate;
    };

    // The first row works out as 1250^0.5 * 0.02 = 35.36 * 0.02 = 0.7071 Hz. In the last row, 30 V
    // of mod pushes r past 1, so the rate stops at the 25 Hz top.
    const Case cases[] {
        { 5.0f, 0.0f, 0.7071068, 48000.0 },                      // r = 0.5
        { 5.0f, 10.0f, std::pow (1250.0, 0.7) * 0.02, 48000.0 }, // +10 V adds 0.2 to r
        { 8.0f, -10.0f, std::pow (1250.0, 0.6) * 0.02, 96000.0 },
        { 10.0f, 0.0f, 25.0, 44100.0 },
        { 9.0f, 30.0f, 25.0, 192000.0 }, // r is clamped to 1
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("K1 " + juce::String (tc.k1) + ", mod " + juce::String (tc.mod));
        Rig rig (tc.sampleRate);
        rig.setType (3, Bulkhead::lfo);
        rig.set (3, ".k1", tc.k1);
        rig.set (3, ".k2", 10.0f);

        // At least four cycles, or half a second for fast rates, so the zero-crossing estimate
        // averages over several periods. K2 10 sets full amplitude.
        const auto out = rig.render (3, rig.samples (std::max (4.0 / tc.frequency, 0.5)), {}, constant (tc.mod));
        EXPECT_NEAR (zeroCrossingFrequency (out, tc.sampleRate), tc.frequency, 0.002 * tc.frequency);
    }

    // The rate follows the modulation within a block: one 2 s block, +10 V from sample 100 on.
    {
        // The block size equals the render length, so the step at sample 100 falls inside one
        // process call.
        Rig rig (48000.0, 96000);
        rig.setType (3, Bulkhead::lfo);
        rig.set (3, ".k2", 10.0f);
        auto out = rig.render (3, 96000, {}, [] (int i) { return i < 100 ? 0.0f : 10.0f; });
        // Samples before the step run at the r = 0.5 rate and are dropped before the rate is
        // measured.
        out.erase (out.begin(), out.begin() + 100);
        const double expected = std::pow (1250.0, 0.7) * 0.02;
        EXPECT_NEAR (zeroCrossingFrequency (out, 48000.0), expected, 0.002 * expected);
    }

    // The slowest rate, 0.02 Hz (K1 0, or r clamped at 0): a fiftieth of a turn after a second.
    for (auto [k1, mod] : { std::pair { 0.0f, 0.0f }, std::pair { 2.0f, -10.0f } })
    {
        Rig rig;
        rig.setType (4, Bulkhead::lfo);
        rig.set (4, ".k1", k1);
        rig.set (4, ".k2", 10.0f);
        const auto out = rig.render (4, 48000, {}, constant (mod));
        // Channel 4 is bipolar, ±5 V at K2 10. After one second at 0.02 Hz the phase has moved 2π
        // * 0.02 rad.
        EXPECT_NEAR (out.back(), 5.0 * std::sin (2.0 * pi * 0.02), 1.0e-3);
    }
}

TEST (Bulkhead, LfoIsUnipolarOnControlChannelsAndBipolarOnAudioChannels)
{
    struct Case
    {
        int channel;
        float k2;
        float low; // volts over a whole cycle
        float high;
    };

    // Channels 1 and 2 swing from 0 V up to K2 volts. Channels 3 and 4 swing ±K2 / 2 around 0 V.
    const Case cases[] {
        { 1, 10.0f, 0.0f, 10.0f },
        { 2, 4.0f, 0.0f, 4.0f },
        { 3, 10.0f, -5.0f, 5.0f },
        { 4, 4.0f, -2.0f, 2.0f },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("channel " + juce::String (tc.channel));
        Rig rig (48000.0, 1920); // one block per cycle, so the light sees the whole cycle
        rig.setType (tc.channel, Bulkhead::lfo);
        rig.set (tc.channel, ".k1", 10.0f); // 25 Hz: a cycle is 1920 samples
        rig.set (tc.channel, ".k2", tc.k2);

        const auto out = rig.render (tc.channel, 1920, {});
        EXPECT_NEAR (*std::min_element (out.begin(), out.end()), tc.low, 1.0e-3f);
        EXPECT_NEAR (*std::max_element (out.begin(), out.end()), tc.high, 1.0e-3f);
        // The light shows the block's peak, so a full cycle per block makes it read min (high *
        // 0.12, 1): 10 V caps at 1, and 4 V reads 0.48.
        EXPECT_NEAR (rig.module.lights[(size_t) (tc.channel - 1)].load(), std::min (tc.high * 0.12f, 1.0f), 1.0e-3f);
    }
}

TEST (Bulkhead, TypeChangeAndPrepareClearTheChannelState)
{
    Rig rig;
    rig.setType (3, Bulkhead::slew);
    rig.set (3, ".k1", 10.0f);
    EXPECT_NEAR (rig.render (3, rig.samples (3.0), constant (10.0f)).back(), 10.0f, 0.01f);

    // A block as an LFO (K1 10: 25 Hz) starts at phase 0 and leaves the slew's level behind.
    rig.setType (3, Bulkhead::lfo);
    rig.set (3, ".k2", 10.0f);
    // The first LFO sample is already one phase step in: 5 V * sin (2π * 25 / 48000), not 0.
    const float firstStep = 5.0f * std::sin (2.0f * (float) pi * 25.0f / 48000.0f);
    EXPECT_NEAR (rig.render (3, 1, {}).front(), firstStep, 1.0e-5f);
    rig.render (3, 10000, {});

    // Back to Slew: the level restarts at 0, not at 10 V.
    rig.setType (3, Bulkhead::slew);
    // K1 is still 10 from before the LFO, so the slew's rise constant is 0.25 s. A level starting
    // from 0 moves 10 * (1 - e^(-1/12000)) V in one sample.
    const float riseStep = 10.0f * (1.0f - std::exp (-1.0f / (48000.0f * 0.25f)));
    EXPECT_NEAR (rig.render (3, 1, constant (10.0f)).front(), riseStep, 1.0e-5f);

    // Prepare clears the state too and keeps the type.
    rig.render (3, rig.samples (3.0), constant (10.0f));
    // Same rate and block size, so only the channel's state changes. The slew type kept through
    // prepare gives the same first rise step.
    rig.module.prepare (48000.0, 256);
    EXPECT_NEAR (rig.render (3, 1, constant (10.0f)).front(), riseStep, 1.0e-5f);
}

TEST (Bulkhead, NonFiniteSamplesDoNotStickInAnyType)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    // Walks every type by its integer value, from atten to lfo, which relies on those enum values
    // being consecutive.
    for (int type = Bulkhead::atten; type <= Bulkhead::lfo; ++type)
    {
        SCOPED_TRACE ("type " + juce::String (type));
        // A 64-sample block makes the 640-sample render below ten process calls.
        Rig rig (44100.0, 64);

        for (int channel = 1; channel <= Bulkhead::numChannels; ++channel)
        {
            rig.setType (channel, (Bulkhead::Type) type);
            // Every 7th input sample and every 5th mod sample is bad, cycling through NaN, +inf
            // and -inf. The two strides move the bad samples against each other.
            const Signal in = [&] (int i) { return i % 7 == 0 ? bad[(i / 7) % 3] : 4.0f; };
            const Signal mod = [&] (int i) { return i % 5 == 0 ? bad[(i / 5) % 3] : 6.0f; };

            for (auto v : rig.render (channel, 640, in, mod))
                ASSERT_TRUE (std::isfinite (v));

            // Finite input afterwards gives a finite, live output.
            const auto after = rig.render (channel, 4410, constant (4.0f), constant (6.0f));
            EXPECT_TRUE (std::all_of (after.begin(), after.end(), [] (float v) { return std::isfinite (v); }));
            EXPECT_NE (after.back(), 0.0f);
            EXPECT_TRUE (std::isfinite (rig.module.lights[(size_t) (channel - 1)].load()));
        }
    }
}

} // namespace
} // namespace tulvex
