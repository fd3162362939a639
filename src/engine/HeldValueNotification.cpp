/*
 * Sets and announces parameter values, marking each announcement on its own thread so that
 * listeners can recognise the plug-in's own changes.
 */
#include "engine/HeldValueNotification.h"

namespace tulvex
{

namespace
{
// One flag per thread, so another thread's listener never sees this one's announcement.
thread_local bool announcing = false;
}

void setHeldValueNotifyingHost (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
    announceHeldValue (parameter);
}

void announceHeldValue (juce::AudioProcessorParameter& parameter)
{
    // Restored on exit, so nested calls keep the flag until the outermost returns.
    const juce::ScopedValueSetter<bool> inside (announcing, true);
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
}

bool isAnnouncingHeldValue()
{
    return announcing;
}

} // namespace tulvex
