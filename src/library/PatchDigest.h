#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// Lower-case hex SHA-256 of the patch with its bookkeeping attributes (name, origin, window,
// favorite and assistant records) removed from the root. With normaliseValues every PARAM value
// is first re-printed with five significant digits, so values that agree to that precision give
// one digest (favorites use this form).
juce::String patchDigest (const juce::XmlElement& patch, bool normaliseValues);

} // namespace tulvex
