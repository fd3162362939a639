#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace tulvex
{
namespace ai
{
class CredentialStore;
}

// 0 "Codex" (never offered; read as Other AI app), 1 an OpenAI-style API, 2 Anthropic's
// Messages API, 3 copy and paste with another AI app.
enum AiConnectionKind : int
{
    codexKind = 0,
    aiApiKind = 1,
    claudeApiKind = 2,
    otherAppKind = 3,
};

// One AI connection. The key lives in memory only; a blank key means "use the stored one".
struct AiConnection
{
    int kind = codexKind;
    juce::String endpoint;
    juce::String model;
    juce::String apiKey;
    bool structured = true;

    // The first problem as the user reads it, or empty when the connection may be used.
    juce::String validate() const;

    // Lower-case hex SHA-256 of "<kind>:<endpoint>" in UTF-8.
    juce::String credentialDigest() const;

    // "Vantorix/AI/" + the digest: the name the key is stored under.
    juce::String credentialTarget() const;

    // Writes apiKey under the target name, or deletes the entry (absent counts as deleted).
    bool saveOrForgetKey (bool forget, ai::CredentialStore& store) const;
    bool saveOrForgetKey (bool forget) const;

    juce::XmlElement toXml() const;                        // "AIConnection"; never the key
    static AiConnection fromXml (const juce::XmlElement*); // null or missing parts: defaults
};

namespace ai
{

juce::String connectionKindName (int kind);

// The host of a URL's authority, lower-cased, brackets kept for IPv6 ("[::1]"); empty when
// the URL has no "scheme://" part or no host.
juce::String endpointHost (const juce::String& url);
bool isLoopbackHost (const juce::String& lowerCaseHost);

// Reads a stored flag: true when its first non-blank character is 1, t, T, y or Y.
bool readFlagText (const juce::String& text);

// "Connection.xml" in the prompt folder.
juce::File connectionFile (const juce::File& promptFolder);
AiConnection loadConnection (const juce::File& promptFolder);
bool saveConnectionFile (const juce::File& promptFolder, const AiConnection& connection);

// The "API presets..." menu, item ids 1..6.
struct AiProviderPreset
{
    int id;
    const char* label;
    int kind;
    bool structured;
    const char* endpoint;
};
const std::array<AiProviderPreset, 6>& providerPresets();

// The outcome texts of the key buttons: storing the typed key, and forgetting the stored one.
juce::String saveKeyMessage (const AiConnection& connection, CredentialStore& store);
juce::String forgetKeyMessage (const AiConnection& connection, CredentialStore& store);

} // namespace ai
} // namespace tulvex
