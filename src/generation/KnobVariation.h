#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <set>

namespace tulvex
{

// Nudges every movable knob whose ID starts with one of `moduleKeys` by up to `amount`
// (normalised), keeping it in its role's window; with `melodic`, ".transpose" knobs snap to
// musical intervals and sequencer stages to the middle of one of 15 bands. IDs in `skip` keep
// their values. One draw per knob taking part, in parameter order; amount <= 0 does nothing.
void varyKnobs (juce::AudioProcessor& processor, juce::Random& rng, const juce::StringArray& moduleKeys, float amount,
                bool melodic, const std::set<juce::String>& skip);

} // namespace tulvex
