#pragma once

#include "engine/Cable.h"
#include "engine/ModuleTypes.h"
#include "generation/RepatchRun.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TulvexProcessor;

namespace tulvex
{

// instanceKey (type, n) and maxInstances (type) come from the module registry.

// The signal-flow position of a key's type (0 "midi" .. 22 "out"); 99 for anything else.
int flowRank (const juce::String& key);

// Sorts rack entries by flowRank, keeping the order of equal ranks.
void sortByFlow (std::vector<RackEntry>& entries);

bool hasPlaced (const RepatchRun& run, const juce::String& type);

// Pool index of the k-th placed instance of a type ("midi" and "out": their single modules);
// -1 when there is none.
int poolIndexOf (const RepatchRun& run, const TulvexProcessor& processor, const juce::String& type, int k);

// First-fit placement with the type substitutions ("osc" may become "pdx" or "atl" once an osc
// is placed, "flt" may become "cas"); `type` is left as substituted. False when refused.
bool tryPlaceModule (RepatchRun& run, juce::Random& rng, juce::String& type);

// Writes a plain value through the range mapping with host notification, unless the parameter
// is missing or locked (the run's lock option on and a float parameter in its skip set).
void setParamChecked (const RepatchRun& run, juce::AudioProcessorValueTreeState& state, const juce::String& id,
                      float value);

// Adds a cable the engine accepts, within the run's per-input stacking limit for control
// inputs; counts it. True when it was added.
bool addCableCounted (RepatchRun& run, TulvexProcessor& processor, int source, int sourceOutput, int destination,
                      int destinationInput);

// Re-clocks the first jack of a group from a Pulsar output: the cables into the jack are
// removed (and, with moveOldSource, their sources go to the Pulsar's clock input), then the
// Pulsar output is patched in. The group is marked done.
void clockFromPulsar (RepatchRun& run, TulvexProcessor& processor, int group, int pulsarOrdinal, int pulsarOutput,
                      bool moveOldSource);

// Sets run.pulsarKey + suffix to the knob position of `division` in the "All" division set;
// nothing when the division is not in the set.
void setPulsarDivision (const RepatchRun& run, juce::AudioProcessorValueTreeState& state, const juce::String& suffix,
                        int division);

} // namespace tulvex
