#pragma once

#include <juce_core/juce_core.h>

class TulvexProcessor;

namespace tulvex::ai
{

constexpr int mostCandidateCables = 256;
constexpr int longestPatchName = 100;
constexpr int longestSummary = 2000;

// Checks an expanded reply against the engine and applies it to the scratch processor, starting
// from `before`. Returns the first failing rule's text, empty when the scratch processor now holds
// the candidate. Runs on the thread that owns the scratch processor; never on the live one.
juce::String applyPatchCandidate (TulvexProcessor& scratch, const juce::XmlElement& before, const juce::var& reply,
                                  bool fresh, bool keepRack);

} // namespace tulvex::ai
