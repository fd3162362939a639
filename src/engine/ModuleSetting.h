#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// One setting of one module: the parameter ID without the instance key (".coarse", "1.attack",
// "A.rate", ".lev2") and the plain value in the parameter's own units (a choice as its index,
// a switch as 0 or 1).
struct ModuleSetting
{
    juce::String suffix;
    float value = 0.0f;
};

} // namespace tulvex
