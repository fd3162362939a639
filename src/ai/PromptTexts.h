#pragma once

#include <juce_core/juce_core.h>

namespace tulvex::ai
{

// The guide sentence of a module key ("osc3", "envB", "out" ...), or empty.
juce::String moduleGuideText (const juce::String& key);

// The fixed rules paragraph of every prompt (2832 characters).
extern const char* const operatingRulesText;

// The reply schema as compact JSON, and the lines that frame it after a prompt.
extern const char* const responseSchemaText;
extern const char* const schemaHeading;
extern const char* const schemaClosing;

} // namespace tulvex::ai
