/*
 * Tests AiConnection: the message validate returns for each rule, the SHA-256 credential digest
 * and target, the save and forget messages against an in-memory store, the connection file written
 * without the key and read back with defaults, and the fixed provider presets. make builds
 * connections with model "m" and no key unless these are given, and the expected texts below must
 * match word for word.
 */
#include "ai/AiConnection.h"
#include "ai/CredentialStore.h"

#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

using namespace tulvex;

namespace
{
// kind is an int here so that the tests can pass values outside the valid range, such as -1 and 4.
AiConnection make (int kind, juce::String endpoint, juce::String model = "m", juce::String key = {})
{
    AiConnection connection;
    connection.kind = kind;
    connection.endpoint = std::move (endpoint);
    connection.model = std::move (model);
    connection.apiKey = std::move (key);
    return connection;
}

// validate returns one of these texts, or an empty string when the connection is valid.
const juce::String schemeText = "Use an HTTPS endpoint, or HTTP on localhost for a local model.";
const juce::String endpointText = "Enter the full endpoint without credentials, query parameters or fragments.";
const juce::String modelText = "Enter the model ID supplied by your provider or local server.";
const juce::String keyText = "The API key contains invalid characters.";
} // namespace

TEST (AiConnection, ValidationRulesInOrder)
{
    struct Case
    {
        const char* label;
        AiConnection connection;
        juce::String expected;
    };
    const Case cases[] {
        { "kind below range", make (-1, ""), "Choose a connection type." },
        { "kind above range", make (4, ""), "Choose a connection type." },
        { "other app needs nothing", make (otherAppKind, "", ""), "" },
        { "codex needs nothing", make (codexKind, "", ""), "" },
        { "https", make (aiApiKind, "https://api.example.com/v1/chat/completions"), "" },
        { "scheme in capitals", make (aiApiKind, "HTTPS://api.example.com/v1/chat/completions"), schemeText },
        { "plain http elsewhere", make (aiApiKind, "http://example.com/v1/chat/completions"), schemeText },
        { "plain http to localhost in capitals", make (aiApiKind, "http://LOCALHOST:11434/v1/chat/completions"), "" },
        { "plain http to 127.0.0.1", make (claudeApiKind, "http://127.0.0.1:8080/v1/messages"), "" },
        { "plain http to [::1]", make (aiApiKind, "http://[::1]:1234/v1/chat/completions"), "" },
        { "bracketed host that only starts like loopback", make (aiApiKind, "http://[::1]x/v1"), schemeText },
        { "user info naming localhost", make (aiApiKind, "http://localhost@evil.example/v1"), schemeText },
        { "no host", make (aiApiKind, "https:///v1/chat"), schemeText },
        { "no scheme", make (aiApiKind, "api.example.com/v1"), schemeText },
        { "user info", make (aiApiKind, "https://me@api.example.com/v1"), endpointText },
        { "query", make (aiApiKind, "https://api.example.com/v1?x=1"), endpointText },
        { "fragment", make (aiApiKind, "https://api.example.com/v1#x"), endpointText },
        { "blank inside", make (aiApiKind, "https://api.example.com/v1/chat completions"), endpointText },
        { "backslash", make (aiApiKind, "https://api.example.com/v1\\x"), endpointText },
        { "too long", make (aiApiKind, "https://a.example/" + juce::String::repeatedString ("x", 2048)), endpointText },
        { "blank model", make (aiApiKind, "https://a.example/v1", "   "), modelText },
        { "model of 200", make (aiApiKind, "https://a.example/v1", juce::String::repeatedString ("m", 200)), "" },
        { "model of 201", make (aiApiKind, "https://a.example/v1", juce::String::repeatedString ("m", 201)),
          modelText },
        { "model with a line feed", make (aiApiKind, "https://a.example/v1", "gpt\nx"), modelText },
        { "key of 8192", make (aiApiKind, "https://a.example/v1", "m", juce::String::repeatedString ("k", 8192)), "" },
        { "key of 8193", make (aiApiKind, "https://a.example/v1", "m", juce::String::repeatedString ("k", 8193)),
          keyText },
        { "key with a carriage return", make (aiApiKind, "https://a.example/v1", "m", "abc\rdef"), keyText },
        { "empty key", make (claudeApiKind, "https://a.example/v1/messages", "m", ""), "" },
    };

    // Streaming the label lets a failing case name itself in gtest's output.
    for (const auto& c : cases)
        EXPECT_EQ (c.connection.validate(), c.expected) << c.label;
}

// The digest hashes the UTF-8 text of the kind number, a colon and the endpoint, giving 64 hex
// characters for SHA-256's 32 bytes. The target prefixes that digest, so a different kind with the
// same endpoint gets a different stored secret.
TEST (AiConnection, CredentialTargetsDigestKindAndEndpoint)
{
    const auto connection = make (aiApiKind, "https://api.example.com/v1/chat/completions");
    const juce::String text ("1:https://api.example.com/v1/chat/completions");
    const auto expected = juce::SHA256 (text.toRawUTF8(), text.getNumBytesAsUTF8()).toHexString();

    EXPECT_EQ (connection.credentialDigest(), expected);
    EXPECT_EQ (connection.credentialDigest().length(), 64);
    EXPECT_EQ (connection.credentialTarget(), "Vantorix/AI/" + expected);

    auto claude = connection;
    claude.kind = claudeApiKind;
    EXPECT_NE (claude.credentialTarget(), connection.credentialTarget());
}

// Forgetting a key that was never saved still reports removal, and saving with no key refuses
// before touching the store. Once the store is unavailable, both buttons report failure.
TEST (AiConnection, KeyButtonsReportTheirOutcome)
{
    ai::InMemoryCredentialStore store;
    auto connection = make (aiApiKind, "https://api.example.com/v1/chat/completions", "m", "sk-1");

    EXPECT_EQ (ai::forgetKeyMessage (connection, store), "Saved key removed.") << "never saved still counts as removed";
    EXPECT_EQ (ai::saveKeyMessage (connection, store), "Key saved in secure system storage.");
    EXPECT_EQ (store.read (connection.credentialTarget()).secret, "sk-1");
    EXPECT_EQ (ai::forgetKeyMessage (connection, store), "Saved key removed.");
    EXPECT_FALSE (store.read (connection.credentialTarget()).found);

    auto noKey = connection;
    noKey.apiKey = {};
    EXPECT_EQ (ai::saveKeyMessage (noKey, store), "Enter a valid API connection and key first.");

    store.setAvailable (false);
    EXPECT_EQ (ai::saveKeyMessage (connection, store), "Could not save the key in secure storage.");
    EXPECT_EQ (ai::forgetKeyMessage (connection, store), "Could not remove the saved key.");
}

// TemporaryHome supplies the home folder that these file tests write under.
class AiConnectionFile : public tulvex::test::TemporaryHome
{
};

// The file must hold exactly four attributes, with kind first and structured fourth, written as
// "0" for false. The key appears nowhere in the text and loads back empty.
TEST_F (AiConnectionFile, KeepsEverythingButTheKey)
{
    const auto folder = home.getChildFile ("prompts");
    auto connection = make (claudeApiKind, "https://api.example.com/v1/messages", "claude-x", "sk-secret");
    connection.structured = false;
    ASSERT_TRUE (ai::saveConnectionFile (folder, connection));

    const auto text = ai::connectionFile (folder).loadFileAsString();
    EXPECT_FALSE (text.contains ("sk-secret"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "AIConnection");
    ASSERT_EQ (xml->getNumAttributes(), 4);
    EXPECT_EQ (xml->getAttributeName (0), "kind");
    EXPECT_EQ (xml->getAttributeName (3), "structured");
    EXPECT_EQ (xml->getStringAttribute ("structured"), "0");

    const auto loaded = ai::loadConnection (folder);
    EXPECT_EQ (loaded.kind, claudeApiKind);
    EXPECT_EQ (loaded.endpoint, connection.endpoint);
    EXPECT_EQ (loaded.model, "claude-x");
    EXPECT_TRUE (loaded.apiKey.isEmpty());
    EXPECT_FALSE (loaded.structured);
}

// A missing file reads as the codex kind with an empty endpoint and structured output on. Among
// the cases, only "no" turns structured off; a missing attribute and text that is not XML keep the
// default.
TEST_F (AiConnectionFile, MissingOrPartialFilesReadAsDefaults)
{
    const auto folder = home.getChildFile ("prompts");
    const auto missing = ai::loadConnection (folder);
    EXPECT_EQ (missing.kind, codexKind);
    EXPECT_TRUE (missing.endpoint.isEmpty());
    EXPECT_TRUE (missing.structured);

    struct Case
    {
        const char* text;
        bool structured;
    };
    for (const auto& c : { Case { R"(<AIConnection kind="1" structured=" yes"/>)", true },
                           Case { R"(<AIConnection kind="1" structured="true"/>)", true },
                           Case { R"(<AIConnection kind="1" structured="no"/>)", false },
                           Case { R"(<AIConnection kind="1"/>)", true }, Case { "not xml", true } })
    {
        tulvex::test::writeText (ai::connectionFile (folder), c.text);
        EXPECT_EQ (ai::loadConnection (folder).structured, c.structured) << c.text;
    }
}

// Presets come in a fixed order with ids counting from 1. Only index 1 uses the Claude kind with
// structured output off, the last two use plain http to localhost on ports 11434 and 1234, and
// each one passes validate.
TEST (AiConnection, PresetsKeepTheirSchemesPortsAndPaths)
{
    const auto& presets = ai::providerPresets();
    const char* const labels[] {
        "OpenAI", "Claude / Anthropic", "Gemini", "Grok", "Ollama (local)", "LM Studio (local)"
    };
    const char* const paths[] { "/v1/chat/completions", "/v1/messages",         "/v1beta/openai/chat/completions",
                                "/v1/chat/completions", "/v1/chat/completions", "/v1/chat/completions" };
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& preset = presets[i];
        const juce::String endpoint (preset.endpoint);
        EXPECT_EQ (preset.id, (int) i + 1);
        EXPECT_STREQ (preset.label, labels[i]);
        EXPECT_EQ (preset.kind, i == 1 ? claudeApiKind : aiApiKind);
        EXPECT_EQ (preset.structured, i != 1);
        EXPECT_TRUE (endpoint.endsWith (paths[i])) << endpoint;
        EXPECT_TRUE (endpoint.startsWith (i >= 4 ? "http://localhost:" : "https://")) << endpoint;

        auto connection = make (preset.kind, endpoint);
        EXPECT_EQ (connection.validate(), "") << endpoint;
    }
    EXPECT_TRUE (juce::String (presets[4].endpoint).contains (":11434/"));
    EXPECT_TRUE (juce::String (presets[5].endpoint).contains (":1234/"));
}
