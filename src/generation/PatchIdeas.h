#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace tulvex
{

// A named recipe for the module mix of a generated patch. A type listed twice means two
// modules of it.
struct PatchIdea
{
    juce::String name;
    juce::StringArray requiredTypes;
    juce::StringArray optionalTypes;
};

// The fifteen ideas in table order; built once, alive until exit.
const std::vector<PatchIdea>& patchIdeas();

} // namespace tulvex
