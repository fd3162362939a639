#pragma once

#include <juce_core/juce_core.h>

class TulvexProcessor;

namespace tulvex
{

// One generation: RANDOM (repatchMode false) builds a new patch from nothing, REPATCH rewires the
// racked modules; both are fixed by the seed, the settings and the starting state. Runs the
// stages in order on one RepatchRun and returns the patch name written to "patchName".
// Message thread only.
juce::String runRepatch (TulvexProcessor& processor, int seed, bool repatchMode);

} // namespace tulvex
