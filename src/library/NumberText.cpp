/*
 * Formats doubles with std::to_chars, which never consults the C or C++ locale, into a stack
 * buffer, and wraps the result in a juce::String. The two public functions differ only in the
 * chars_format and precision they pass. If formatting fails, the result is an empty string.
 */
#include "library/NumberText.h"

#include <charconv>

namespace tulvex
{
namespace
{
juce::String toChars (double value, std::chars_format format, int precision)
{
    char text[512]; // fixed notation of the largest double needs about 320 characters
    const auto result = std::to_chars (text, text + sizeof (text), value, format, precision);
    // to_chars writes no terminating zero, so the length comes from result.ptr; if the buffer is
    // too small, ec is set and an empty string is returned.
    return result.ec == std::errc() ? juce::String (text, (size_t) (result.ptr - text)) : juce::String();
}
} // namespace

juce::String formatFiveSignificant (double value)
{
    // General format with precision 5 matches printf "%.5g": 1000000 becomes "1e+06".
    return toChars (value, std::chars_format::general, 5);
}

juce::String formatSixDecimals (double value)
{
    // Fixed format always prints six decimals, so -12 becomes "-12.000000".
    return toChars (value, std::chars_format::fixed, 6);
}

} // namespace tulvex
