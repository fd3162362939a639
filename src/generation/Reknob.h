#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

class TulvexProcessor;

namespace tulvex
{

// The knob-lock list "knobHeld" as a set: empty when `useLocks` is false, otherwise every
// non-empty piece between commas, untrimmed, each once.
std::set<juce::String> loadKnobSet (const juce::ValueTree& root, bool useLocks);

// The IDs Reknob leaves alone: float knobs in `lockSet`, every level, master, gain and mix knob,
// the utility bay channels in the audio path and, in a musical direction, the pitch and timing
// knobs (all sequencer and clock knobs with "smartArrangement" on).
std::set<juce::String> reknobKeepSet (TulvexProcessor& processor, const std::set<juce::String>& lockSet,
                                      bool melodicDir);

// New knob settings for the current patch; modules, places and cables stay. Returns
// "patchName" unchanged. Message thread.
juce::String runReknob (TulvexProcessor& processor, int seed);

} // namespace tulvex
