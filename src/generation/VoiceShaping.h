#pragma once

#include "generation/RepatchRun.h"

class TulvexProcessor;

namespace tulvex
{

// Musical directions only, between the phrases and the Pulsars: tunes and colours every voice
// from its percussion design or the palette.
void voiceOscillators (RepatchRun& run, TulvexProcessor& processor);

// Musical directions only, after the Pulsars: gives each chain's envelope and gate their times and modes, the delay and
// reverb the tempo and the palette or scene, and (rhythmic directions) the output channels their levels and pans.
void shapeVoices (RepatchRun& run, TulvexProcessor& processor);

// Every direction: return levels for the effects once the chains send into them.
void setEffectReturns (RepatchRun& run, TulvexProcessor& processor);

} // namespace tulvex
