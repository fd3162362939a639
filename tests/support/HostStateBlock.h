#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace tulvex::test
{

// The processor's own state block inside a JUCE VST3 host state: the host wraps the component
// state (our "VC2!" block plus the client's trailer) as base64 in a "VST3PluginState" element.
inline std::unique_ptr<juce::XmlElement> paramsFromHostState (const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr)
        return {};

    const auto* component = head->getChildByName ("IComponent");
    if (component == nullptr)
        return {};

    juce::MemoryBlock componentState;
    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
}

} // namespace tulvex::test
