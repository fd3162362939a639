#pragma once

#include "generation/RepatchRun.h"

class TulvexProcessor;

namespace tulvex
{

// The run's racked instances of a type (in patching order) as pool indices.
int rackedCount (const RepatchRun& run, const juce::String& type);

// Collects the voices and the pitch, gate and modulation sources, patches the loop recorders
// and runs every voice through its chain of gate, envelope and filters; the chain ends land in
// run.tails. Cables go through the run's counted add.
void buildVoiceChains (RepatchRun& run, TulvexProcessor& processor);

} // namespace tulvex
