#pragma once

#include "generation/RepatchRun.h"

class TulvexProcessor;

namespace tulvex
{

// The module types a racked key is matched against, in matching order.
const juce::StringArray& rackTypeOrder();

// The type whose instance `key` is and its instance index; {"", -1} for a key of no type.
std::pair<juce::String, int> typeOfKey (const juce::String& key);

// RANDOM with "randCaseSize": draws an even rack size within the settings' bounds and sets it.
void chooseRackSize (RepatchRun& run, TulvexProcessor& processor);

// The rack the run starts from: empty for RANDOM, the racked modules for REPATCH (optionally
// re-packed in a new order), with the spaces marked and the racked-by-type lists built.
void collectRack (RepatchRun& run, TulvexProcessor& processor);

// Fills the rack by direction, patch idea and the weighted filler table. Only RANDOM adds
// modules, but both modes make the same draws up to the first refusal.
void addModuleSet (RepatchRun& run);
void drawDensity (RepatchRun& run);
void fillRack (RepatchRun& run);

// RANDOM: a preset per new module, then sequencer, clock and transpose starting values.
void writeStartingValues (RepatchRun& run, TulvexProcessor& processor);

} // namespace tulvex
