#pragma once

#include "generation/RepatchRun.h"

#include <juce_data_structures/juce_data_structures.h>

class TulvexProcessor;

namespace tulvex
{

// The first decisions of a generation: direction, palette, tempo (written to the state and the
// I/O bus), rhythm kit, scene and colour, a new key and scale for the melodic directions, the
// voice character and "smartArrangement". Draws from the run's main stream (the tempo from a
// stream of its own) in that order.
void chooseMusicalFrame (RepatchRun& run, TulvexProcessor& processor);

// The tempo range the tempo is drawn from: the user's range, narrowed to the palette's for the
// melodic directions when the two overlap. Copies only the keys the root has.
juce::ValueTree tempoRangeFor (const juce::ValueTree& root, int direction, int paletteIndex);

} // namespace tulvex
