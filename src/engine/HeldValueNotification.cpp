#include "engine/HeldValueNotification.h"

namespace tulvex
{

void setHeldValueNotifyingHost (juce::AudioProcessorParameter& parameter, float normalised)
{
    parameter.setValue (normalised);
    parameter.sendValueChangedMessageToListeners (parameter.getValue());
}

} // namespace tulvex
