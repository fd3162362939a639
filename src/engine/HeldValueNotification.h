#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// Sets a parameter and tells its listeners (the host among them) the value it now holds. A
// stepped or snapped parameter keeps the nearest value it can hold, and JUCE's own
// setValueNotifyingHost would tell the host the value asked for instead, which the host would
// then show, automate and send back. Any thread; a VST3 host hears of a change only when it is
// made on the plug-in's message thread (from any other thread, at most when the wrapper next
// processes a block).
void setHeldValueNotifyingHost (juce::AudioProcessorParameter& parameter, float normalised);

// Tells a parameter's listeners (the host among them) the value it holds. Any thread.
void announceHeldValue (juce::AudioProcessorParameter& parameter);

// Whether this thread is inside one of the two calls above: a change heard then is the
// plug-in's own, not a host's set passed on by its wrapper.
bool isAnnouncingHeldValue();

} // namespace tulvex
