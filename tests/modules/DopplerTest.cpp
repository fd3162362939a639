#include "modules/Doppler.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRig.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

using test::Signal;
using test::sine;

constexpr double pi = 3.141592653589793238;

struct Recording
{
    std::vector<float> up, down, ring;
};

struct Rig : test::ModuleRig<Doppler>
{
    explicit Rig (double rate = 48000.0, int block = 512) : ModuleRig ("shfA", rate, block) {}

    Recording render (int count, const Signal& in, const Signal& cv = {})
    {
        const auto out = record (count, { { Doppler::in, in }, { Doppler::cv, cv } });
        return { out[Doppler::up], out[Doppler::down], out[Doppler::ring] };
    }
};

// Amplitude at `frequency` over the second half of a recording (the chains have settled).
double amplitudeAt (const std::vector<float>& x, double frequency, double sampleRate)
{
    const auto half = x.size() / 2;
    return test::toneAmplitude (x.data() + half, x.size() - half, frequency, sampleRate);
}

// "up" carries the input minus the shift and "down" the input plus the shift, each at the
// input's level; the other sideband is the unwanted one, and it stays far down from the bottom
// of the audio band to near its top.
TEST (Doppler, UpAndDownCarryOneSidebandEachAcrossTheBand)
{
    struct Case
    {
        double sampleRate;
        double input; // Hz
        float shift;  // Hz
    };

    const Case cases[] {
        { 48000.0, 40.0, 15.0f },    { 48000.0, 100.0, 50.0f },    { 48000.0, 300.0, 120.0f },
        { 48000.0, 1000.0, 50.0f },  { 48000.0, 4000.0, 50.0f },   { 48000.0, 12000.0, 700.0f },
        { 48000.0, 20000.0, 50.0f }, { 44100.0, 2500.0, 1000.0f }, { 44100.0, 19000.0, 5.0f },
        { 96000.0, 6000.0, 300.0f }, { 192000.0, 200.0, 50.0f },   { 192000.0, 10000.0, 5000.0f },
    };

    // The allpass pair holds 90 degrees to within about 0.7 degrees over the band: about 44 dB.
    constexpr double minimumRejection = 40.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz rate, " + juce::String (c.input) + " Hz in, shift "
                      + juce::String (c.shift));
        Rig rig (c.sampleRate);
        rig.set (".shift", c.shift);
        const auto r = rig.render ((int) c.sampleRate, sine (5.0, c.input, c.sampleRate));

        const auto lower = c.input - c.shift;
        const auto upper = c.input + c.shift;
        const auto upWanted = amplitudeAt (r.up, lower, c.sampleRate);
        const auto downWanted = amplitudeAt (r.down, upper, c.sampleRate);

        EXPECT_NEAR (upWanted, 5.0, 0.05);
        EXPECT_NEAR (downWanted, 5.0, 0.05);
        EXPECT_GT (test::decibels (upWanted / amplitudeAt (r.up, upper, c.sampleRate)), minimumRejection);
        EXPECT_GT (test::decibels (downWanted / amplitudeAt (r.down, lower, c.sampleRate)), minimumRejection);

        // Light: the upper output's peak (about 1 in ±1 units) times 1.4, held at 1.
        EXPECT_FLOAT_EQ (rig.module.light.load(), 1.0f);
    }
}

TEST (Doppler, RingCarriesBothSidebandsAndNotTheInput)
{
    const double sr = 48000.0;

    for (float mix : { 10.0f, 0.0f })
    {
        SCOPED_TRACE (mix);
        Rig rig (sr);
        rig.set (".mix", mix); // the ring output does not depend on mix
        const auto r = rig.render (48000, sine (5.0, 1000.0, sr));

        // 5 sin (shift) x sin (input): half the level at the difference and at the sum.
        EXPECT_NEAR (amplitudeAt (r.ring, 950.0, sr), 2.5, 0.02);
        EXPECT_NEAR (amplitudeAt (r.ring, 1050.0, sr), 2.5, 0.02);
        EXPECT_LT (amplitudeAt (r.ring, 1000.0, sr), 1.0e-3);
    }
}

// A steady 5 V input makes the ring output 5 sin (2 pi f t) at the shift frequency f itself,
// with the phase advanced before each sample: ring[j] = 5 sin (2 pi f (j + 1) / sr).
TEST (Doppler, ShiftFrequencyFollowsKnobAndExponentialCv)
{
    struct Case
    {
        float knob;
        float cv;
        double frequency; // Hz
        int samples;
    };

    const Case cases[] {
        { 50.0f, 0.0f, 50.0, 4800 },    { 50.0f, 1.2f, 100.0, 4800 },
        { 50.0f, -2.4f, 12.5, 4800 },   { 50.0f, -10.0f, 50.0 * std::pow (2.0, -10.0 / 1.2), 48000 }, // about 0.155 Hz
        { 5000.0f, 1.2f, 5000.0, 480 }, // held at the 5 kHz top
        { 0.1f, -100.0f, 0.0, 4800 },   // an unclamped CV reaches 0 Hz
    };

    const double sr = 48000.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.knob) + " Hz knob, " + juce::String (c.cv) + " V");
        Rig rig (sr);
        rig.set (".shift", c.knob);
        const auto r = rig.render (
            c.samples, [] (int) { return 5.0f; }, [&c] (int) { return c.cv; });

        for (int j = 0; j < c.samples; j += 7)
            ASSERT_NEAR (r.ring[(size_t) j], 5.0 * std::sin (2.0 * pi * c.frequency * (j + 1) / sr), 2.0e-3)
                << "sample " << j;
    }
}

TEST (Doppler, MixBlendsShiftedAndDry)
{
    const double sr = 48000.0;
    const Signal in = sine (3.0, 700.0, sr);

    Rig full (sr);
    const auto wet = full.render (4096, in);

    Rig off (sr);
    off.set (".mix", 0.0f);
    const auto dry = off.render (4096, in);

    Rig half (sr);
    half.set (".mix", 5.0f);
    const auto blend = half.render (4096, in);

    for (size_t j = 0; j < 4096; ++j)
    {
        const float x = in ((int) j);
        ASSERT_EQ (dry.up[j], x) << j;
        ASSERT_EQ (dry.down[j], x) << j;
        ASSERT_NEAR (blend.up[j], 0.5f * wet.up[j] + 0.5f * x, 1.0e-5f) << j;
        ASSERT_NEAR (blend.down[j], 0.5f * wet.down[j] + 0.5f * x, 1.0e-5f) << j;
        ASSERT_EQ (blend.ring[j], wet.ring[j]) << j;
    }
}

TEST (Doppler, StaysFiniteWithoutAllocatingAtExtremes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] { 100.0f, -100.0f, nan, inf, -inf, 0.0f, 1.0e30f, -1.0e30f };

    for (double sr : { 44100.0, 96000.0, 192000.0 })
        for (int block : { 1, 37, 512 })
            for (float shiftHz : { 0.1f, 5000.0f })
            {
                SCOPED_TRACE (juce::String (sr) + " Hz, block " + juce::String (block) + ", shift "
                              + juce::String (shiftHz));
                Rig rig (sr, block);
                rig.set (".shift", shiftHz);
                rig.set (".mix", 7.0f);

                const Signal in = [&wild] (int i) {
                    return (i % 3 == 0) ? wild[(size_t) (i / 3) % std::size (wild)] : ((i & 1) ? 100.0f : -100.0f);
                };
                const Signal cv = [&wild] (int i) { return wild[(size_t) (i / 5) % std::size (wild)]; };

                Recording r;
                {
                    test::AllocationCounter counter;
                    for (int b = 0; b < 8; ++b)
                    {
                        for (int i = 0; i < block; ++i)
                        {
                            rig.module.inputs[Doppler::in].buffer[(size_t) i] = in (b * block + i);
                            rig.module.inputs[Doppler::cv].buffer[(size_t) i] = cv (b * block + i);
                        }
                        rig.module.process (block);

                        for (const auto& port : rig.module.outputs)
                            for (int i = 0; i < block; ++i)
                                ASSERT_TRUE (std::isfinite (port.buffer[(size_t) i]));
                    }
                    EXPECT_EQ (counter.allocations(), 0);
                }

                const auto light = rig.module.light.load();
                EXPECT_GE (light, 0.0f);
                EXPECT_LE (light, 1.0f);
            }
}

} // namespace
} // namespace tulvex
