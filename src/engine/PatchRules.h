#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace tulvex
{

// One patching rule: a cable from a source jack to a destination jack that teaches something.
// Each list is blank-separated words, or "*" for anything. Types are instance keys and jack
// names are port names, both with stripSuffix applied.
struct PatchRule
{
    const char* sourceTypes;
    const char* sourceJacks;
    const char* destinationTypes;
    const char* destinationJacks;
    float score;
    const char* text;
};

// The fixed rule table, in order of precedence: the first matching rule wins.
const std::vector<PatchRule>& patchRules();

// "osc1" -> "osc", "envA" -> "env", "cvA" -> "cv": drops trailing digits and upper-case letters,
// but always keeps the first character.
juce::String stripSuffix (const juce::String& name);

// True when the list is "*" or one of its words equals value exactly (case matters).
bool wordListMatch (const juce::String& list, const juce::String& value);

// Index of the first rule matching all four, or -1.
int findPatchRule (const juce::String& sourceType, const juce::String& sourceJack, const juce::String& destinationType,
                   const juce::String& destinationJack);

} // namespace tulvex
