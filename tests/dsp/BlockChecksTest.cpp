#include "dsp/BlockChecks.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

// One odd sample at a position in a block of zeros (or of a steady value), for lengths that do
// and do not fill whole stretches.
TEST (BlockChecks, SilenceAndSteadinessFailWhereverOneSampleDiffers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float odd;
        bool silent; // a block of zeros with this sample in it
    };
    const Case cases[] { { 0.0f, true },   { -0.0f, true }, { 1.0e-45f, false },
                         { -3.0f, false }, { nan, false },  { inf, false } };

    for (const int length : { 1, 7, 64, 65, 512, 1000 })
        for (const int at : { 0, length / 2, length - 1 })
            for (const auto& c : cases)
            {
                std::vector<float> zeros ((size_t) length, 0.0f);
                zeros[(size_t) at] = c.odd;
                EXPECT_EQ (isSilentBlock (zeros.data(), length), c.silent) << c.odd << " at " << at << " of " << length;

                std::vector<float> steady ((size_t) length, 2.5f);
                steady[(size_t) at] = c.odd;
                const bool same = length == 1 && c.odd == c.odd; // a lone finite or infinite sample
                EXPECT_EQ (isSteadyBlock (steady.data(), length), same) << c.odd << " at " << at << " of " << length;
            }

    EXPECT_TRUE (isSilentBlock (nullptr, 0));
    EXPECT_TRUE (isSteadyBlock (nullptr, 0));
    const std::vector<float> mixedZeros { 0.0f, -0.0f, 0.0f };
    EXPECT_TRUE (isSteadyBlock (mixedZeros.data(), 3)); // -0 equals 0
}

} // namespace
} // namespace tulvex::dsp
