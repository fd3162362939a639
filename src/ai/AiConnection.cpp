/*
 * Checks, stores and describes the settings of an AI connection. validate returns an empty string
 * when a connection may be used, otherwise the message to show. The codex and other-app kinds need
 * nothing more; the others need an HTTPS endpoint (or plain HTTP to a loopback host), a model ID
 * and a key without line breaks. Keys never go into the XML. They go to a credential store under a
 * name built from a SHA-256 digest of kind and endpoint, so each such pair keeps its own key.
 */
#include "ai/AiConnection.h"

#include "ai/CredentialStore.h"
#include "engine/StateInput.h"
#include "library/AtomicWrite.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tulvex
{
namespace
{
// Length caps in characters, checked by validate.
constexpr int longestEndpoint = 2048;
constexpr int longestModel = 200;
constexpr int longestKey = 8192;

bool containsLineBreak (const juce::String& text)
{
    return text.containsChar ('\r') || text.containsChar ('\n');
}
} // namespace

juce::String AiConnection::validate() const
{
    // Any kind below codexKind or above otherAppKind is refused.
    if (kind < codexKind || kind > otherAppKind)
        return "Choose a connection type.";

    if (kind == codexKind || kind == otherAppKind)
        return {};

    const auto host = ai::endpointHost (endpoint);
    const auto secure = endpoint.startsWith ("https://");
    const auto localPlain = ai::isLoopbackHost (host) && endpoint.startsWith ("http://");
    if (host.isEmpty() || ! (secure || localPlain))
        return "Use an HTTPS endpoint, or HTTP on localhost for a local model.";

    // Space, tab, @, ?, # and backslash are refused anywhere in the endpoint, even where
    // endpointHost would have stripped the part they begin.
    if (endpoint.containsAnyOf ("\r\n\t @?#\\") || endpoint.length() > longestEndpoint)
        return "Enter the full endpoint without credentials, query parameters or fragments.";

    if (model.trim().isEmpty() || model.length() > longestModel || containsLineBreak (model))
        return "Enter the model ID supplied by your provider or local server.";

    // An empty key passes here; saveKeyMessage refuses it separately.
    if (containsLineBreak (apiKey) || apiKey.length() > longestKey)
        return "The API key contains invalid characters.";

    return {};
}

juce::String AiConnection::credentialDigest() const
{
    // The model is left out, so changing the model keeps the same stored key.
    const auto text = juce::String (kind) + ":" + endpoint;
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, hence the minus one.
    return juce::SHA256 (utf8.getAddress(), utf8.sizeInBytes() - 1).toHexString();
}

juce::String AiConnection::credentialTarget() const
{
    return "Vantorix/AI/" + credentialDigest();
}

bool AiConnection::saveOrForgetKey (bool forget, ai::CredentialStore& store) const
{
    return forget ? store.remove (credentialTarget()) : store.write (credentialTarget(), apiKey);
}

bool AiConnection::saveOrForgetKey (bool forget) const
{
    return saveOrForgetKey (forget, ai::systemCredentialStore());
}

juce::XmlElement AiConnection::toXml() const
{
    juce::XmlElement xml ("AIConnection");
    xml.setAttribute ("kind", kind);
    xml.setAttribute ("endpoint", endpoint);
    xml.setAttribute ("model", model);
    xml.setAttribute ("structured", structured ? 1 : 0);
    return xml;
}

AiConnection AiConnection::fromXml (const juce::XmlElement* xml)
{
    AiConnection connection;
    if (xml == nullptr || ! xml->hasTagName ("AIConnection"))
        return connection;

    // Missing attributes fall back to codexKind and empty strings, and an absent structured
    // attribute keeps the member's default.
    connection.kind = xml->getIntAttribute ("kind", codexKind);
    connection.endpoint = xml->getStringAttribute ("endpoint");
    connection.model = xml->getStringAttribute ("model");
    if (xml->hasAttribute ("structured"))
        connection.structured = ai::readFlagText (xml->getStringAttribute ("structured"));
    return connection;
}

namespace ai
{

juce::String connectionKindName (int kind)
{
    switch (kind)
    {
        case codexKind: return "Codex";
        case aiApiKind: return "AI API";
        case claudeApiKind: return "Claude API";
        case otherAppKind: return "Other AI app";
        default: return {};
    }
}

juce::String endpointHost (const juce::String& url)
{
    // A scheme must come before "://"; a URL without one, or starting with "://", gives an empty
    // host.
    const auto schemeEnd = url.indexOf ("://");
    if (schemeEnd <= 0)
        return {};

    // The authority runs to the first path, query or fragment character.
    auto authority = url.substring (schemeEnd + 3);
    const auto end = authority.indexOfAnyOf ("/?#");
    if (end >= 0)
        authority = authority.substring (0, end);

    // User information ends at the last "@" of the authority.
    authority = authority.substring (authority.lastIndexOfChar ('@') + 1);

    if (authority.startsWithChar ('['))
    {
        // Only a port may follow the bracket.
        const auto close = authority.indexOfChar (']');
        const auto rest = authority.substring (close + 1);
        if (close < 0 || ! (rest.isEmpty() || rest.startsWithChar (':')))
            return {};
        return authority.substring (0, close + 1).toLowerCase();
    }

    const auto colon = authority.indexOfChar (':');
    return (colon >= 0 ? authority.substring (0, colon) : authority).toLowerCase();
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]" || host == "::1";
}

bool readFlagText (const juce::String& text)
{
    // Only the first non-space character counts: 1, t, T, y or Y means true, so "yes" and "true"
    // read as true, and "0" or empty as false.
    const auto trimmed = text.trimStart();
    return trimmed.isNotEmpty() && juce::String ("1tTyY").containsChar (trimmed[0]);
}

juce::File connectionFile (const juce::File& promptFolder)
{
    return promptFolder.getChildFile ("Connection.xml");
}

AiConnection loadConnection (const juce::File& promptFolder)
{
    // fromXml turns a null or wrongly tagged element into a default connection.
    const auto xml = readXmlFile (connectionFile (promptFolder));
    return AiConnection::fromXml (xml.get());
}

bool saveConnectionFile (const juce::File& promptFolder, const AiConnection& connection)
{
    return writeXmlFile (connectionFile (promptFolder), connection.toXml());
}

const std::array<AiProviderPreset, 6>& providerPresets()
{
    // The array is built once on first call, and the static keeps the returned reference valid.
    static const std::array<AiProviderPreset, 6> presets { {
        { 1, "OpenAI", aiApiKind, true, "https://api.openai.com/v1/chat/completions" },
        { 2, "Claude / Anthropic", claudeApiKind, false, "https://api.anthropic.com/v1/messages" },
        { 3, "Gemini", aiApiKind, true, "https://generativelanguage.googleapis.com/v1beta/openai/chat/completions" },
        { 4, "Grok", aiApiKind, true, "https://api.x.ai/v1/chat/completions" },
        { 5, "Ollama (local)", aiApiKind, true, "http://localhost:11434/v1/chat/completions" },
        { 6, "LM Studio (local)", aiApiKind, true, "http://localhost:1234/v1/chat/completions" },
    } };
    return presets;
}

juce::String saveKeyMessage (const AiConnection& connection, CredentialStore& store)
{
    // An invalid connection or an empty key is refused before the store is touched.
    if (connection.validate().isNotEmpty() || connection.apiKey.isEmpty())
        return "Enter a valid API connection and key first.";

    return connection.saveOrForgetKey (false, store) ? "Key saved in secure system storage."
                                                     : "Could not save the key in secure storage.";
}

juce::String forgetKeyMessage (const AiConnection& connection, CredentialStore& store)
{
    // Removal uses the same digest-based target, so it finds only a key saved with the same kind
    // and endpoint.
    return connection.saveOrForgetKey (true, store) ? "Saved key removed." : "Could not remove the saved key.";
}

} // namespace ai
} // namespace tulvex
