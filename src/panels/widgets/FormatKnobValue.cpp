/*
 * Turns a knob's scale value into a short label, choosing the format by magnitude.
 */
#include "panels/widgets/FormatKnobValue.h"

#include <cmath>

namespace tulvex
{
namespace
{
juce::String withoutTrailingPointZero (juce::String text)
{
    return text.endsWith (".0") ? text.dropLastCharacters (2) : text;
}
} // namespace

juce::String formatKnobValue (float x)
{
    // NaN and infinities print as "0" rather than as text that would not fit the knob.
    if (! std::isfinite (x))
        return "0";

    const auto m = std::abs (x);
    if (m >= 1000.0f)
        return withoutTrailingPointZero (juce::String (x / 1000.0, 1)) + "k";
    if (m >= 10.0f)
        return juce::String (juce::roundToInt (x));
    if (m >= 0.95f)
        return withoutTrailingPointZero (juce::String (x, 1));
    if (m >= 0.095f)
        return juce::String (x, 1).replace ("0.", ".");

    // Below half a thousandth the three decimals are all zeros: that prints as "0", never ".".
    if (m < 0.0005f)
        return "0";
    auto text = juce::String (x, 3).replace ("0.", ".");
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    // This catches a value that rounds to zero in three places, which would otherwise be left with
    // nothing after the point.
    return text == "." || text == "-." ? juce::String ("0") : text;
}

} // namespace tulvex
