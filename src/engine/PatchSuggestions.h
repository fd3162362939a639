#pragma once

#include "engine/ModuleGraph.h"

#include <functional>
#include <vector>

namespace tulvex
{

// One jack of the engine: a module's input or output port.
struct JackRef
{
    int module = -1;
    int port = -1;
    bool isInput = false;
};

// A jack as the patching rules see it.
struct JackInfo
{
    int module = -1;
    int port = -1;
    bool isInput = false;
    juce::String typeKey;  // instance key with stripSuffix: "osc1" -> "osc"
    juce::String jackName; // port name with stripSuffix: "in2" -> "in"
    PortKind kind = PortKind::cv;
    int cableCount = 0; // cables plugged into the jack now
};

// A suggested destination for the dragged cable end.
struct SuggestedPatch
{
    int module = -1;
    int port = -1;
    bool isInput = false;
    float score = 0.0f;
    juce::String text;
    int rule = -1; // index into patchRules()
};

using ModuleKeyFunction = std::function<juce::String (int moduleIndex)>;

JackInfo describeJack (const ModuleGraph& engine, const ModuleKeyFunction& keyOf, const JackRef& jack,
                       const std::vector<Cable>& cables);

// Scores every candidate on the other side of the anchor by the patching rules and returns at
// most `limit`, best first, no two from the same rule. Message thread.
std::vector<SuggestedPatch> suggestPatches (const ModuleGraph& engine, const ModuleKeyFunction& keyOf,
                                            const JackRef& anchor, const std::vector<JackRef>& candidates, int limit);

} // namespace tulvex
