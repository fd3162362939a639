#pragma once

#include "dsp/MusicTables.h"
#include <juce_core/juce_core.h>

namespace tulvex
{

// Choice lists built from the tables (message thread; they allocate).
juce::StringArray scaleNames();
juce::StringArray noteDivisionNames();
juce::StringArray rootNames();

} // namespace tulvex
