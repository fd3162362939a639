#pragma once

#include <juce_core/juce_core.h>

namespace tulvex::ai
{

// JUCE's JSON parser recurses once per nesting level without a limit, so text from outside is
// measured before it is parsed.
constexpr int deepestJsonNesting = 64;

// The deepest nesting of arrays and objects in the text, brackets inside strings not counted.
int jsonNestingDepth (const juce::String& text);

// A JSON object proper (JUCE's var calls arrays objects too).
inline bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr && ! value.isArray();
}

// Parses one complete object or array, no deeper than deepestJsonNesting, with only white space
// around it; false for anything else. An integer wider than 64 bits reads as the 64-bit limit of
// its sign (never wrapped), and an escaped surrogate pair as its one character.
bool parseGuardedJson (const juce::String& text, juce::var& result);

} // namespace tulvex::ai
