#pragma once

#include "ai/AiPatchReply.h"

namespace tulvex::ai
{

constexpr int largestReplyBytes = 2097152;
constexpr int mostRowsPerTable = 512;

// Turns reply text into an expanded patch object. With `providerEnvelope` the text is a raw API
// response of connection kind `kind` and the patch text is taken out of it first.
AiPatchReply extractPatchFromReply (const juce::String& text, bool providerEnvelope, int kind);

// Replaces the four compact tables of a parsed reply by arrays of row objects (on a copy).
// Returns the error text, empty on success, when `expanded` holds the copy.
juce::String expandPatchTables (const juce::var& parsed, juce::var& expanded);

} // namespace tulvex::ai
