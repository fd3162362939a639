/*
 * Builds provider traffic for the AI tests: a minimal patch reply, the JSON body a provider
 * returns around patch text, and an AiConnection aimed at a test endpoint.
 */
#pragma once

#include "ai/AiConnection.h"

#include <juce_core/juce_core.h>

namespace tulvex::test
{

// The smallest complete reply: an edit that changes nothing.
inline juce::String minimalPatchText (const juce::String& name = "Quiet Glass")
{
    return R"({"name":")" + name
           + R"(","summary":"Nothing changes.","basePreset":-1,"caseSize":0,"modules":[],"parameters":[],)"
             R"("removeCables":[],"addCables":[],"theme":-1,"cableTheme":-1,"midiRequired":false})";
}

// A provider response around patch text, in the envelope of the connection kind.
inline std::string envelopeFor (int kind, const juce::String& patchText)
{
    // For claudeApiKind the text goes in content[0].text with type "text". Any other kind puts it
    // in choices[0].message.content.
    auto block = juce::var (new juce::DynamicObject());
    auto body = juce::var (new juce::DynamicObject());
    if (kind == claudeApiKind)
    {
        block.getDynamicObject()->setProperty ("type", "text");
        block.getDynamicObject()->setProperty ("text", patchText);
        body.getDynamicObject()->setProperty ("content", juce::Array<juce::var> { block });
    }
    else
    {
        auto message = juce::var (new juce::DynamicObject());
        message.getDynamicObject()->setProperty ("content", patchText);
        block.getDynamicObject()->setProperty ("message", message);
        body.getDynamicObject()->setProperty ("choices", juce::Array<juce::var> { block });
    }
    // Serialised on one line, as the bytes a server would send.
    return juce::JSON::toString (body, true).toStdString();
}

inline AiConnection apiConnection (int kind, const juce::String& endpoint, const juce::String& key = {})
{
    AiConnection connection;
    connection.kind = kind;
    connection.endpoint = endpoint;
    // The model name is fixed, so only the kind, endpoint and key vary between tests.
    connection.model = "test-model";
    connection.apiKey = key;
    return connection;
}

} // namespace tulvex::test
