#include "ai/SecretServiceStore.h"

#include <libsecret/secret.h>

namespace tulvex::ai
{
namespace
{
// One schema for every assistant key; the target name is the only attribute.
const SecretSchema& keySchema()
{
    static const SecretSchema schema {
        "com.tarnwell.Vantorix.AiKey",
        SECRET_SCHEMA_NONE,
        {
            { "target", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return schema;
}

// GIO falls back to starting "dbus-launch" when it finds no session bus; the assistant starts no
// child process, so a missing bus is detected here first, exactly where GIO would look for it.
bool sessionBusKnown()
{
    if (const auto* address = g_getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return true;

    const auto* runtime = g_get_user_runtime_dir();
    if (runtime == nullptr)
        return false;

    gchar* socketPath = g_build_filename (runtime, "bus", nullptr);
    const auto exists = g_file_test (socketPath, G_FILE_TEST_EXISTS) != FALSE;
    g_free (socketPath);
    return exists;
}

// Frees a GError and says whether there was one.
bool failed (GError* error)
{
    if (error == nullptr)
        return false;

    g_error_free (error);
    return true;
}
} // namespace

bool SecretServiceStore::write (const juce::String& target, const juce::String& secret)
{
    if (! sessionBusKnown())
        return false;

    GError* error = nullptr;
    const auto stored =
        secret_password_store_sync (&keySchema(), SECRET_COLLECTION_DEFAULT, ("Vantorix AI key " + target).toRawUTF8(),
                                    secret.toRawUTF8(), nullptr, &error, "target", target.toRawUTF8(), nullptr);
    return ! failed (error) && stored;
}

CredentialStore::Lookup SecretServiceStore::read (const juce::String& target)
{
    if (! sessionBusKnown())
        return {};

    GError* error = nullptr;
    gchar* password =
        secret_password_lookup_sync (&keySchema(), nullptr, &error, "target", target.toRawUTF8(), nullptr);
    if (failed (error))
        return {};

    if (password == nullptr)
        return { true, false, {} };

    Lookup lookup { true, true, juce::String::fromUTF8 (password) };
    secret_password_free (password);
    return lookup;
}

bool SecretServiceStore::remove (const juce::String& target)
{
    if (! sessionBusKnown())
        return false;

    GError* error = nullptr;
    // False without an error means there was nothing to remove, which counts as removed.
    secret_password_clear_sync (&keySchema(), nullptr, &error, "target", target.toRawUTF8(), nullptr);
    return ! failed (error);
}

CredentialStore& systemCredentialStore()
{
    static SecretServiceStore store;
    return store;
}

} // namespace tulvex::ai
