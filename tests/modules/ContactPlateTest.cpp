#include "modules/ContactPlate.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tulvex
{
namespace
{

struct Outputs
{
    std::vector<float> pitch, pulse, press;
};

struct Rig : test::ModuleRig<ContactPlate>
{
    explicit Rig (double rate = 48000.0, int block = 512) : ModuleRig ("kbd", rate, block) {}

    // What the panel stores for a press on a pad (or a drag onto another one), and a release.
    void press (int pad, float pressure)
    {
        module.touchKey.store (pad);
        module.touchPressure.store (pressure);
        module.touching.store (true);
        module.retrigger.store (true);
    }

    void release()
    {
        module.touching.store (false);
        module.touchPressure.store (0.0f);
    }

    Outputs render (int count)
    {
        const auto out = record (count);
        return { out[ContactPlate::pitchOut], out[ContactPlate::pulseOut], out[ContactPlate::pressureOut] };
    }
};

// First sample index at which `signal` has covered `fraction` of the way from `from` to `to`.
int samplesToReach (const std::vector<float>& signal, float from, float to, double fraction)
{
    for (size_t i = 0; i < signal.size(); ++i)
        if ((signal[i] - from) / (to - from) >= fraction)
            return (int) i;
    return -1;
}

TEST (ContactPlate, PitchIsThePadPlusTransposeInSemitones)
{
    struct Case
    {
        int pad;
        int transpose;
        float volts;
    };

    for (const auto& c : { Case { 0, 0, 0.0f }, Case { 14, 24, 3.8f }, Case { 0, -24, -2.4f }, Case { 7, 5, 1.2f },
                           Case { 3, -3, 0.0f } })
    {
        SCOPED_TRACE (testing::Message() << "pad " << c.pad << " transpose " << c.transpose);
        Rig rig;
        rig.set (".glide", 0.0f);
        rig.set (".transpose", (float) c.transpose);
        rig.press (c.pad, 0.5f);

        const auto out = rig.render (64);
        EXPECT_NEAR (out.pitch.front(), c.volts, 1e-6f);
        EXPECT_NEAR (out.pitch.back(), c.volts, 1e-6f);

        // A release never changes the pitch.
        rig.release();
        EXPECT_NEAR (rig.render (64).pitch.back(), c.volts, 1e-6f);
    }
}

TEST (ContactPlate, GlideReachesFourTimeConstantsInTheGlideTime)
{
    struct Case
    {
        double sampleRate;
        float glide; // seconds
    };

    for (const auto& c :
         { Case { 48000.0, 0.02f }, Case { 96000.0, 0.02f }, Case { 44100.0, 0.5f }, Case { 192000.0, 0.001f } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.glide << " s");
        Rig rig (c.sampleRate, 256);
        rig.set (".glide", c.glide);
        rig.press (0, 1.0f);
        rig.render (256);
        rig.press (12, 1.0f); // a jump of 1.2 V

        const auto out = rig.render ((int) (c.glide * c.sampleRate) + 512);
        const double quarter = 0.25 * c.glide * c.sampleRate; // one time constant, samples

        // The glide is exponential: 1 - 1/e after one time constant, about 98 % after four.
        EXPECT_NEAR (samplesToReach (out.pitch, 0.0f, 1.2f, 1.0 - std::exp (-1.0)), quarter, 2.0);
        EXPECT_NEAR (samplesToReach (out.pitch, 0.0f, 1.2f, 1.0 - std::exp (-4.0)), 4.0 * quarter, 2.0);
    }

    // Below 1 ms there is no glide.
    Rig rig;
    rig.set (".glide", 0.0009f);
    rig.press (12, 1.0f);
    EXPECT_NEAR (rig.render (1).pitch.front(), 1.2f, 1e-6f);
}

TEST (ContactPlate, PressureIsSmoothedBy500SamplesAtAnyRate)
{
    struct Case
    {
        double sampleRate;
        float pressure; // as the panel stores it, 0.1..1
    };

    for (const auto& c : { Case { 48000.0, 1.0f }, Case { 96000.0, 1.0f }, Case { 44100.0, 0.1f } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, pressure " << c.pressure);
        Rig rig (c.sampleRate, 128);
        rig.press (5, c.pressure);

        const float top = c.pressure * 10.0f;
        const auto rise = rig.render (20000);

        // 1 - 0.998^500 = 63.2 % after 500 samples, whatever the rate.
        EXPECT_NEAR (samplesToReach (rise.press, 0.0f, top, 1.0 - std::exp (-1.0)), 500.0, 2.0);
        EXPECT_NEAR (rise.press.back(), top, 1e-3f * top);

        rig.release();
        const auto fall = rig.render (20000);
        EXPECT_NEAR (samplesToReach (fall.press, top, 0.0f, 1.0 - std::exp (-1.0)), 500.0, 2.0);
        EXPECT_LT (fall.press.back(), 1e-3f * top);
    }
}

TEST (ContactPlate, ANewTouchReopensTheGateAfterAGap)
{
    struct Case
    {
        const char* name;
        int block;
        bool newTouch;
        bool held;
        int gap;  // samples low at the block start
        int high; // then samples high (the rest of the block low)
    };

    const std::vector<Case> cases {
        { "held, no new touch", 256, false, true, 0, 256 },
        { "released, no new touch", 256, false, false, 0, 0 },
        { "new touch, long block", 256, true, true, 32, 224 },
        { "new touch, short block", 64, true, true, 16, 48 },
        { "new touch, one sample", 1, true, true, 0, 1 },
        { "touched and released between blocks", 256, true, false, 32, 96 },
        { "touched and released, short block", 20, true, false, 5, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (48000.0, c.block);
        rig.module.touching.store (c.held);
        rig.module.retrigger.store (c.newTouch);

        const auto pulse = rig.render (c.block).pulse;
        for (int j = 0; j < c.block; ++j)
            EXPECT_EQ (pulse[(size_t) j], j >= c.gap && j < c.gap + c.high ? 10.0f : 0.0f) << "sample " << j;

        EXPECT_EQ (rig.module.gateLed.load(), c.held ? 1.0f : 0.0f);

        // The new touch is consumed: the next block follows the held state only.
        EXPECT_FALSE (rig.module.retrigger.load());
        const auto next = rig.render (c.block).pulse;
        EXPECT_EQ (next.front(), c.held ? 10.0f : 0.0f);
    }

    // Sliding from pad 3 to pad 4: the gate drops for the gap, then the pitch moves on.
    Rig slide (48000.0, 128);
    slide.set (".glide", 0.0f);
    slide.press (3, 0.5f);
    slide.render (256);
    slide.press (4, 0.5f);
    const auto out = slide.render (128);
    EXPECT_EQ (out.pulse[0], 0.0f);
    EXPECT_EQ (out.pulse[31], 0.0f);
    EXPECT_EQ (out.pulse[32], 10.0f);
    EXPECT_NEAR (out.pitch[0], 0.4f, 1e-6f);
}

} // namespace
} // namespace tulvex
