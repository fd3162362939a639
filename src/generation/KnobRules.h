#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// A knob the automatic movers may turn: every float parameter, and the integer ".transpose"
// parameters, which they move as stepped values.
bool isMovableKnob (const juce::AudioProcessorParameter* parameter);

// The parameter IDs of the movable knobs, in parameter order.
juce::StringArray movableKnobIds (const juce::AudioProcessor& processor);

// The normalised window a moved knob stays in, by the role its ID names (levels stay audible,
// attacks short, cutoffs away from the extremes).
struct KnobWindow
{
    float low = 0.0f;
    float high = 1.0f;
};
KnobWindow knobWindowFor (const juce::String& id);

// A sequencer stage value: the ID holds ".s" followed by a digit.
bool isSequencerStage (const juce::String& id);

} // namespace tulvex
