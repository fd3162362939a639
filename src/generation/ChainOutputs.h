#pragma once

#include "generation/RepatchRun.h"

class TulvexProcessor;

namespace tulvex
{

// After the chains: extra modulation and stacking (RANDOM Explore), the output and return
// destinations, the chain ends to the outputs, the effect sends, the modulation patcher and the
// master level.
void patchOutputs (RepatchRun& run, TulvexProcessor& processor);

} // namespace tulvex
