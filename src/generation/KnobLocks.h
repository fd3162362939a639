#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <set>

class TulvexProcessor;

// Which knobs the automatic movers leave alone. Message thread only; no locks.
namespace tulvex
{

// The parameters the mouse holds right now (knob widgets insert on mouse down and erase on
// mouse up or when destroyed). Process-wide, never persisted.
inline std::set<const juce::AudioProcessorParameter*> heldKnobs;

// The parameter IDs taken out of animation, in plain string order. Process-wide; each
// instance's copy is its "knobHeld" property.
std::set<juce::String>& lockedKnobs();

// Installed by an open editor: a knob calls it after its right click changed lockedKnobs.
inline std::function<void()> onKnobLocksChanged;

bool knobIsFree (const juce::String& id);

// Empties lockedKnobs and inserts every non-empty piece of the comma list, untrimmed.
void restoreKnobLocks (const juce::String& list);

// lockedKnobs as "knobHeld" text: the IDs in set order joined by ",".
juce::String joinLockedKnobs();

// Empties lockedKnobs; unless `all`, inserts every ID of `ids`.
void setLockedKnobsForMode (bool all, const juce::StringArray& ids);

// The non-empty pieces of a state's "knobHeld", each once.
std::set<juce::String> readKnobSet (const juce::ValueTree& root);

// The "Which knobs move" choice: "all" frees every knob, "none" locks every movable knob, both
// rewriting "knobHeld"; "custom" keeps the set. Then "animKnobMode" = mode. No undo step.
void applyKnobMode (TulvexProcessor& processor, const juce::String& mode);

// A right-click lock change: "knobHeld" from lockedKnobs and "animKnobMode" = "custom" as one
// undo step, then the running animation is retargeted.
void storeKnobLocks (TulvexProcessor& processor);

} // namespace tulvex
