#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// Choice lists that more than one place reads (parameter rows and panel captions), in item
// order. Message thread: each call builds a new array.

// The 47 Atlas engine models; index i is engine model i.
juce::StringArray atlasModelNames();

// The 8 Paradox wavetables; index i is table i.
juce::StringArray paradoxTableNames();

// "Off", "On": switches made as two-item choices.
juce::StringArray offOnNames();

} // namespace tulvex
