#include "ai/JsonGuard.h"

#include <cstring>
#include <vector>

namespace tulvex::ai
{
namespace
{
using Text = std::vector<juce::juce_wchar>;

const char* const largestInt64Digits = "9223372036854775807";

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

bool isWhite (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c);
}

// The code unit of the "\uXXXX" escape at `at` (its backslash), or -1.
int escapedUnit (const Text& in, size_t at)
{
    if (at + 6 > in.size() || in[at] != '\\' || in[at + 1] != 'u')
        return -1;

    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (in[i]);
        if (digit < 0)
            return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool isHighSurrogate (int unit)
{
    return unit >= 0xd800 && unit <= 0xdbff;
}

bool isLowSurrogate (int unit)
{
    return unit >= 0xdc00 && unit <= 0xdfff;
}

// Copies the string whose opening quote is at `at`; returns the index after its closing quote.
// An escaped surrogate pair becomes its character (JUCE's parser would store two halves that no
// text encoding can hold), and a lone half becomes U+FFFD.
size_t copyString (const Text& in, size_t at, Text& out)
{
    const auto quote = in[at];
    out.push_back (quote);
    size_t i = at + 1;
    while (i < in.size())
    {
        const auto c = in[i];
        if (c == quote)
        {
            out.push_back (c);
            return i + 1;
        }
        if (c != '\\')
        {
            out.push_back (c);
            ++i;
            continue;
        }

        const auto unit = escapedUnit (in, i);
        if (isHighSurrogate (unit) && isLowSurrogate (escapedUnit (in, i + 6)))
        {
            const auto low = escapedUnit (in, i + 6);
            out.push_back ((juce::juce_wchar) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00)));
            i += 12;
        }
        else if (isHighSurrogate (unit) || isLowSurrogate (unit))
        {
            out.push_back ((juce::juce_wchar) 0xfffd);
            i += 6;
        }
        else
        {
            // Any other escape, copied whole so an escaped backslash never starts another one.
            out.push_back (c);
            if (i + 1 < in.size())
                out.push_back (in[i + 1]);
            i += 2;
        }
    }
    return i;
}

// Copies the number at `at`; returns the index after it, or 0 for a sign without digits. An
// integer beyond 64 bits is written as the 64-bit limit of its sign: JUCE's parser would wrap it
// into a small number, while the limit stays outside every range it is checked against.
size_t copyNumber (const Text& in, size_t at, Text& out)
{
    size_t i = at;
    if (in[i] == '-')
    {
        out.push_back (in[i++]);
        while (i < in.size() && isWhite (in[i])) // JUCE's parser allows blanks after the sign
            out.push_back (in[i++]);
        if (i == in.size() || ! isDigit (in[i]))
            return 0;
    }

    const auto digitsStart = i;
    while (i < in.size() && isDigit (in[i]))
        ++i;

    if (i < in.size() && (in[i] == '.' || in[i] == 'e' || in[i] == 'E'))
    {
        out.insert (out.end(), in.begin() + (std::ptrdiff_t) digitsStart, in.begin() + (std::ptrdiff_t) i);
        while (i < in.size()
               && (isDigit (in[i]) || in[i] == '.' || in[i] == 'e' || in[i] == 'E' || in[i] == '+' || in[i] == '-'))
            out.push_back (in[i++]);
        return i;
    }

    auto significant = digitsStart;
    while (significant + 1 < i && in[significant] == '0')
        ++significant;

    const auto limitLength = std::strlen (largestInt64Digits);
    auto tooWide = i - significant > limitLength;
    if (i - significant == limitLength)
    {
        for (size_t k = 0; k < limitLength; ++k)
        {
            if (in[significant + k] != (juce::juce_wchar) largestInt64Digits[k])
            {
                tooWide = in[significant + k] > (juce::juce_wchar) largestInt64Digits[k];
                break;
            }
        }
    }

    if (tooWide)
        for (auto* d = largestInt64Digits; *d != 0; ++d)
            out.push_back ((juce::juce_wchar) *d);
    else
        out.insert (out.end(), in.begin() + (std::ptrdiff_t) digitsStart, in.begin() + (std::ptrdiff_t) i);
    return i;
}

// The text of one complete object or array with nothing but white space around it, its wide
// integers and escaped surrogates made safe for JUCE's parser; false for any other text.
bool normaliseJsonText (const juce::String& text, juce::String& normalised)
{
    Text in;
    in.reserve ((size_t) text.length());
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        in.push_back (p.getAndAdvance());

    Text out;
    out.reserve (in.size() + 1);
    size_t i = 0;
    while (i < in.size() && isWhite (in[i]))
        out.push_back (in[i++]);
    if (i == in.size() || (in[i] != '{' && in[i] != '['))
        return false;

    int depth = 0;
    while (i < in.size())
    {
        const auto c = in[i];
        if (c == '"' || c == '\'')
        {
            i = copyString (in, i, out);
            continue;
        }
        if (c == '-' || isDigit (c))
        {
            i = copyNumber (in, i, out);
            if (i == 0)
                return false;
            continue;
        }

        out.push_back (c);
        ++i;
        if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            break;
    }

    if (depth != 0)
        return false;
    for (; i < in.size(); ++i)
        if (! isWhite (in[i]))
            return false;

    out.push_back (0);
    normalised = juce::String (juce::CharPointer_UTF32 (out.data()));
    return true;
}
} // namespace

int jsonNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar quote = 0; // the open string's quote; JUCE's parser takes single quotes too
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
            deepest = juce::jmax (deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

bool parseGuardedJson (const juce::String& text, juce::var& result)
{
    result = juce::var();
    if (jsonNestingDepth (text) > deepestJsonNesting)
        return false;

    juce::String normalised;
    if (! normaliseJsonText (text, normalised))
        return false;

    return juce::JSON::parse (normalised, result).wasOk();
}

} // namespace tulvex::ai
