/*
 * Checks tulvex::formatKnobValue against a table of inputs and the exact short strings expected,
 * then checks that non-finite inputs print as zero.
 */
#include "panels/widgets/FormatKnobValue.h"

#include <gtest/gtest.h>
#include <limits>

TEST (FormatKnobValue, EachRangeHasItsOwnShortForm)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // The rows cover rounding at each boundary: 0.96 rounds up to "1" while 0.94 stays ".9", and
    // values as small as 0.0004 or -0.0001 print as a plain "0" with no sign.
    const Case cases[] = {
        { 1500.0f, "1.5k" }, { 2000.0f, "2k" }, { 20000.0f, "20k" }, { -1500.0f, "-1.5k" }, { 261.63f, "262" },
        { -24.0f, "-24" },   { 10.0f, "10" },   { 999.4f, "999" },   { 2.5f, "2.5" },       { 3.0f, "3" },
        { 0.96f, "1" },      { -2.5f, "-2.5" }, { 0.5f, ".5" },      { -0.4f, "-.4" },      { 0.1f, ".1" },
        { 0.94f, ".9" },     { 0.05f, ".05" },  { 0.005f, ".005" },  { -0.05f, "-.05" },    { 0.0123f, ".012" },
        { 0.0f, "0" },       { 0.0004f, "0" },  { -0.0001f, "0" },   { 1.0e-7f, "0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tulvex::formatKnobValue (c.value), juce::String (c.text)) << c.value;
}

TEST (FormatKnobValue, NonFiniteValuesPrintAsZero)
{
    EXPECT_EQ (tulvex::formatKnobValue (std::numeric_limits<float>::quiet_NaN()), "0");
    EXPECT_EQ (tulvex::formatKnobValue (std::numeric_limits<float>::infinity()), "0");
}
