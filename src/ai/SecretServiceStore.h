#pragma once

#include "ai/CredentialStore.h"

namespace tulvex::ai
{

// Secrets in the Secret Service of the user's session bus (GNOME Keyring, KWallet's bridge), one
// item per target name. Without a session bus or service, every call fails at once.
class SecretServiceStore : public CredentialStore
{
public:
    bool write (const juce::String& target, const juce::String& secret) override;
    Lookup read (const juce::String& target) override;
    bool remove (const juce::String& target) override;
};

} // namespace tulvex::ai
