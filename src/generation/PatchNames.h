#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

const juce::StringArray& patchNameAdjectives(); // 40 words
const juce::StringArray& patchNameNouns();      // 36 words

// An adjective, one space and a noun ("Velvet Pendulum"); the adjective is drawn first.
juce::String randomPatchName (juce::Random& rng);

} // namespace tulvex
