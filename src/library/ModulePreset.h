#pragma once

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

namespace tulvex
{

// One built-in named setting of a module type: (parameter suffix, plain value) pairs, applied in
// order, that set only the parameters they name.
struct ModulePreset
{
    const char* name = "";
    std::vector<std::pair<const char*, float>> values;
};

// The built-in presets of a module type key ("osc", "dly" ...), in menu order. Any other string
// (an instance key such as "osc1", "loop", the empty string) gives a shared empty list. The lists
// are built once on the first call from any thread and stay valid for the life of the library.
const std::vector<ModulePreset>& modulePresetsFor (const juce::String& typeKey);

} // namespace tulvex
