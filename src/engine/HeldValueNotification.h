#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// Sets a parameter and tells its listeners (the host among them) the value it now holds. A
// stepped or snapped parameter keeps the nearest value it can hold, and JUCE's own
// setValueNotifyingHost would tell the host the value asked for instead, which the host would
// then show, automate and send back. Message thread (the host learns of a change made on any
// other thread only when the plug-in's wrapper next processes a block, if at all).
void setHeldValueNotifyingHost (juce::AudioProcessorParameter& parameter, float normalised);

} // namespace tulvex
