#pragma once

#include "engine/Cable.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

class TulvexProcessor;

namespace tulvex::ai
{

// The whole text sent to the AI for one request: fixed instructions, the mode text, the engine
// context as JSON and the request (cut to its first 8000 characters).
juce::String buildPatchPrompt (TulvexProcessor& processor, const juce::String& request, bool fresh, bool keepRack);

// The prompt followed by the schema block, as the copied request of the paste exchange ends.
juce::String appendResponseSchema (const juce::String& prompt);

// The engine context's row of one module key, given that module's controls in parameter order.
juce::var moduleTypeRow (TulvexProcessor& processor, const juce::String& key,
                         const std::vector<juce::RangedAudioParameter*>& ownControls);

// The current patch as objects, and the compact table form the prompt carries.
juce::var currentPatchJson (TulvexProcessor& processor);
juce::var toPatchTables (const juce::var& patch);
juce::var cableJson (TulvexProcessor& processor, const Cable& cable);

constexpr int longestRequest = 8000;

} // namespace tulvex::ai
