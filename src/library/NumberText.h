#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// Numbers as the C locale prints them, whatever the C or C++ locale of the process is: files and
// digests must read the same on every system.

// printf "%.5g": "0.33333", "1e+06".
juce::String formatFiveSignificant (double value);

// printf "%.6f": "0.500000", "-12.000000".
juce::String formatSixDecimals (double value);

} // namespace tulvex
