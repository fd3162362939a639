#pragma once

#include <juce_core/juce_core.h>

namespace tulvex::ai
{

// A reply turned into a patch object, or the text that says why it could not be.
struct AiPatchReply
{
    juce::var patch;
    juce::String error; // empty = success
};

} // namespace tulvex::ai
