#pragma once

// The built Vantorix.vst3 in JUCE's own VST3 host, as a DAW or a validating host loads it, and
// ways to compare what the host reads of each parameter with what the plug-in holds.

#include "engine/TulvexProcessor.h"
#include "support/HostStateBlock.h"
#include "support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tulvex::test
{

inline void turnMessageLoop (int turns)
{
    for (int i = 0; i < turns; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

struct HostedPlugin
{
    HostedPlugin()
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, TULVEX_VST3_BUNDLE);
        if (! descriptions.isEmpty())
            instance = format.createInstanceFromDescription (*descriptions.getFirst(), 48000.0, 512, error);
    }

    juce::AudioProcessorParameter& parameterNamed (const juce::String& name)
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName (64) == name)
                return *parameter;
        throw std::runtime_error ("the host sees no parameter " + name.toStdString());
    }

    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

// The host's window around the plug-in's editor, on the desktop. The plug-in's view is attached
// once the host's 10 x 10 placeholder has taken the size the plug-in asks for.
struct HostWindow
{
    explicit HostWindow (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        attached = pumpUntil ([this] { return editor->getWidth() > 10; });
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool attached = false;
};

// Opens the plug-in's editor without a host window and closes it, as a host probing it does. Until
// a view of it is attached to a host window, the plug-in runs its message loop on a thread of its
// own; its editor is made and deleted holding that loop's lock, which this thread gets only once
// the loop has run everything posted to it before. So this also waits for all the work the
// plug-in posted so far (an instance that was never opened makes its first patch meanwhile).
inline void openAndCloseEditorWithoutAView (juce::AudioPluginInstance& plugin)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditor());
}

// Each parameter of ours as the host reads it, normalised, from the plain values a host state
// holds (-1 for a parameter the state does not name).
inline std::vector<float> savedValues (const juce::MemoryBlock& hostState)
{
    const auto params = paramsFromHostState (hostState);
    std::map<juce::String, double> plain;
    if (params != nullptr)
        for (const auto* child : params->getChildWithTagNameIterator ("PARAM"))
            plain[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");

    TulvexProcessor reference;
    std::vector<float> values;
    for (auto* parameter : reference.getParameters())
    {
        const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
        const auto found = plain.find (ranged.getParameterID());
        values.push_back (found == plain.end() ? -1.0f : ranged.convertTo0to1 ((float) found->second));
    }
    return values;
}

inline juce::String namedPlainValue (const juce::MemoryBlock& hostState, const juce::String& attribute)
{
    const auto params = paramsFromHostState (hostState);
    return params == nullptr ? juce::String() : params->getStringAttribute (attribute);
}

// The host parameters whose value the host reads differently from the plug-in, as
// "name: host x, plug-in y". The plug-in's values are what a save followed at once by a restore
// of that very state leaves the host reading (the host then reads every value back from the
// plug-in); a second such round trip changes nothing. Host message thread.
inline std::vector<std::string> staleHostValues (juce::AudioPluginInstance& plugin)
{
    auto& parameters = plugin.getParameters();
    std::vector<float> hostValues;
    for (auto* parameter : parameters)
        hostValues.push_back (parameter->getValue());

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());

    std::vector<std::string> stale;
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto held = parameters[i]->getValue(); std::abs (held - hostValues[(size_t) i]) > 1.0e-6f)
            stale.push_back ((parameters[i]->getName (64) + ": host " + juce::String (hostValues[(size_t) i], 4)
                              + ", plug-in " + juce::String (held, 4))
                                 .toStdString());
    return stale;
}

// The first few of a list, for a failure message.
inline std::string firstOf (const std::vector<std::string>& lines, size_t count = 8)
{
    std::string text;
    for (size_t i = 0; i < lines.size() && i < count; ++i)
        text += "\n  " + lines[i];
    return text;
}

} // namespace tulvex::test
