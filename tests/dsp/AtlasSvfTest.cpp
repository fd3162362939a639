/*
 * Checks two integer sample clamps against each other and at the edges of the 16-bit range. It
 * then checks that the filter's templated plain path reproduces its general process call sample
 * for sample. Both filters get the same noise, are retuned every thousand samples, and get a
 * fourfold louder input in alternating stretches, so their lp and bp state must match after every
 * step, not only their output.
 */
#include "modules/atlas/AtlasMath.h"
#include "modules/atlas/AtlasSvf.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <limits>

namespace tulvex
{
namespace
{

// The clamp is symmetric at ±32767, so -32768 maps to -32767. The 2^40 and int64 extreme cases
// show the input is compared at full width: narrowed to 32 bits first, 1 << 40 would read as 0.
TEST (AtlasSvf, RareClampSaturatesAtTheSampleLimits)
{
    struct Case
    {
        int64_t x;
        int32_t expected;
    };
    const Case cases[] {
        { 0, 0 },
        { 32766, 32766 },
        { 32767, 32767 },
        { 32768, 32767 },
        { -32766, -32766 },
        { -32767, -32767 },
        { -32768, -32767 },
        { 1 << 20, 32767 },
        { -(1 << 20), -32767 },
        { (int64_t) 1 << 40, 32767 },
        { -((int64_t) 1 << 40), -32767 },
        { std::numeric_limits<int64_t>::max(), 32767 },
        { std::numeric_limits<int64_t>::min(), -32767 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (clampSampleRarely (c.x), c.expected) << c.x;
        // The rare variant must agree with the ordinary clampSample on every case.
        EXPECT_EQ (clampSampleRarely (c.x), clampSample (c.x)) << c.x;
    }
}

// The plain filter the cymbal runs is the general one with its checks hoisted: the same output
// and state for every mode, through retunings, loud inputs that drive it into its clamps, and
// both ends of the cutoff and resonance ranges.
TEST (AtlasSvf, PlainProcessingMatchesTheGeneralFilter)
{
    struct Setting
    {
        int32_t pitch, resonance;
    };
    const Setting settings[] { { 4224, 16384 }, { 0, 0 }, { 32767, 32767 }, { 12000, 2000 }, { 20000, 30000 } };

    for (const int32_t mode :
         { (int32_t) AtlasSvf::lowPass, (int32_t) AtlasSvf::bandPass, (int32_t) AtlasSvf::highPass })
    {
        AtlasSvf general {};
        general.reset();
        general.mode = mode;
        // The plain filter starts as a copy of the reset general one, so both begin with the same
        // mode and state.
        AtlasSvf plain = general;
        uint32_t random = 12345;
        int clamped = 0;

        for (int i = 0; i < 20000; ++i)
        {
            if (i % 1000 == 0)
            {
                // (i / 1000) % 5 cycles through the settings, so i = 5000 returns to the first.
                // Over 20000 samples each setting is entered four times, each time from state left
                // by a different one.
                const auto& s = settings[(size_t) (i / 1000) % std::size (settings)];
                general.setFrequency (s.pitch);
                general.setResonance (s.resonance);
                plain.setFrequency (s.pitch);
                plain.setResonance (s.resonance);
                ASSERT_TRUE (plain.readyPlain());
            }
            // 3000-sample stretches alternate: 0..2999 at 1x, 3000..5999 at 4x, and so on.
            const int32_t loud = (i / 3000) % 2 == 0 ? 1 : 4; // 4: past the clamps
            const int32_t x = atlasNoise (random) * loud;

            const int32_t expected = general.process (x);
            int32_t actual = 0;
            switch (mode)
            {
                // processPlain takes the mode as a template argument, so the runtime mode is
                // mapped to each instantiation, with highPass as the default branch.
                case AtlasSvf::lowPass: actual = plain.processPlain<AtlasSvf::lowPass> (x); break;
                case AtlasSvf::bandPass: actual = plain.processPlain<AtlasSvf::bandPass> (x); break;
                default: actual = plain.processPlain<AtlasSvf::highPass> (x); break;
            }
            ASSERT_EQ (actual, expected) << "mode " << mode << " at " << i;
            // State is compared too, since a mismatch in lp or bp might only show in later output.
            ASSERT_EQ (plain.lp, general.lp);
            ASSERT_EQ (plain.bp, general.bp);
            clamped += std::abs (general.lp) == 32767 || std::abs (general.bp) == 32767 ? 1 : 0;
        }
        // Without any sample at ±32767, the loud stretches would not have exercised the clamps and
        // the comparison would not cover them.
        EXPECT_GT (clamped, 0) << "the loud stretches reach the clamps, mode " << mode;
    }
}

} // namespace
} // namespace tulvex
