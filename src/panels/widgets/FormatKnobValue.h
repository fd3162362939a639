#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// The short scale number printed around a knob: "1.5k", "262", "2.5", ".5", ".005", "0".
juce::String formatKnobValue (float x);

} // namespace tulvex
