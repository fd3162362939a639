/*
 * Tests the Secret Service key store through an AI connection: it saves, reads and clears an API
 * key, and with no session bus every call fails with the user-facing messages. The helpers check
 * for a session bus and for CI, and build a connection with a unique endpoint and a given key. The
 * no-bus test must come first, since a process that has reached a bus keeps that connection. It
 * then puts the environment back for the tests after it.
 */
#include "ai/AiConnection.h"
#include "ai/SecretServiceStore.h"

#include <gtest/gtest.h>
#include <cstdlib>

using namespace tulvex;

// These run against the Secret Service of the session bus that scripts/test.sh starts. Outside CI
// a machine without a session bus skips them; in CI a missing bus is a failure.
namespace
{
bool sessionBusExists()
{
    const char* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as no bus.
    return address != nullptr && *address != 0;
}

bool runningInCi()
{
    const char* ci = std::getenv ("CI");
    // Only the exact value "true" counts as CI.
    return ci != nullptr && juce::String (ci) == "true";
}

AiConnection keyedConnection (const juce::String& key)
{
    AiConnection connection;
    connection.kind = aiApiKind;
    // The random UUID suffix gives every call a different endpoint, so separate runs do not share
    // one.
    connection.endpoint = "https://api.example.com/v1/chat/completions/" + juce::Uuid().toString();
    connection.model = "m";
    connection.apiKey = key;
    return connection;
}
} // namespace

// First in this file: once a process has reached a bus, GIO keeps that connection.
TEST (SecretService, WithoutASessionBusEveryCallFailsAndNothingIsWrittenElsewhere)
{
    // Both values are saved first so the later test still finds the bus that scripts/test.sh set
    // up.
    const juce::String previous (std::getenv ("DBUS_SESSION_BUS_ADDRESS"));
    const juce::String previousRuntime (std::getenv ("XDG_RUNTIME_DIR"));
    ::unsetenv ("DBUS_SESSION_BUS_ADDRESS");
    ::setenv ("XDG_RUNTIME_DIR", "/nonexistent-tulvex-runtime", 1);

    ai::SecretServiceStore store;
    const auto connection = keyedConnection ("sk-nowhere");
    EXPECT_FALSE (connection.saveOrForgetKey (false, store));
    EXPECT_FALSE (store.read (connection.credentialTarget()).available);
    EXPECT_EQ (ai::saveKeyMessage (connection, store), "Could not save the key in secure storage.");
    EXPECT_EQ (ai::forgetKeyMessage (connection, store), "Could not remove the saved key.");

    // An empty saved value means the variable was unset or empty, so it stays unset.
    if (previous.isNotEmpty())
        ::setenv ("DBUS_SESSION_BUS_ADDRESS", previous.toRawUTF8(), 1);
    if (previousRuntime.isNotEmpty())
        ::setenv ("XDG_RUNTIME_DIR", previousRuntime.toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
}

TEST (SecretService, SavesReadsAndClearsAKey)
{
    if (! sessionBusExists())
    {
        if (runningInCi())
            FAIL() << "CI runs the tests inside a session bus with a keyring; none was found";
        GTEST_SKIP() << "no session bus: run through scripts/test.sh for a private Secret Service";
    }

    ai::SecretServiceStore store;
    const auto connection = keyedConnection ("sk-real-" + juce::Uuid().toString());
    const auto target = connection.credentialTarget();

    // ASSERT ends the test here, because the reads below mean nothing if the save failed.
    ASSERT_TRUE (connection.saveOrForgetKey (false, store));
    const auto found = store.read (target);
    EXPECT_TRUE (found.available);
    EXPECT_TRUE (found.found);
    EXPECT_EQ (found.secret, connection.apiKey);

    EXPECT_TRUE (connection.saveOrForgetKey (true, store));
    EXPECT_FALSE (store.read (target).found);
    // A second forget, with the key already gone, must still report success.
    EXPECT_TRUE (connection.saveOrForgetKey (true, store)) << "forgetting a missing key counts as done";
}
