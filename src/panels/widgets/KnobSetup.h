#pragma once

#include "panels/widgets/RClickSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace tulvex
{

using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// Shared set-up of LabeledKnob and MiniKnob: rotary style, cap role, drag pop-up, the parameter
// binding and the default-value reset. Returns the attachment, or null when the tree has no
// parameter of that ID (the slider then stays unbound).
std::unique_ptr<SliderAttachment> setUpKnobSlider (RClickSlider& slider, juce::AudioProcessorValueTreeState& tree,
                                                   const juce::String& parameterId, int capRole);

// The right-click lock: toggles the ID in tulvex::lockedKnobs, tells the editor, repaints.
void toggleKnobLockFor (const juce::String& parameterId, juce::Component& knob);

// Whether the lock ring shows: the animation runs and the knob is locked.
bool showsLockRing (const juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

inline const juce::Colour lockRingColour = juce::Colour (0xffb43a32).withAlpha (0.85f);

} // namespace tulvex
