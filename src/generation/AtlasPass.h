#pragma once

#include "generation/RepatchRun.h"

class TulvexProcessor;

namespace tulvex
{

// Every direction, near the end of a generation: each patched Atlas voice gets its triggers
// from its chain's envelope or a gate source and, in REPATCH, a model and settings that suit
// them; a percussive Atlas left without a trigger falls back to a sounding model.
void voiceAtlases (RepatchRun& run, TulvexProcessor& processor);

} // namespace tulvex
