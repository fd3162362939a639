#pragma once

#include <juce_core/juce_core.h>
#include <map>
#include <mutex>

namespace tulvex::ai
{

// A per-user secret store keyed by a target name. Calls block and may run on any thread.
class CredentialStore
{
public:
    struct Lookup
    {
        bool available = false; // the store answered
        bool found = false;
        juce::String secret;
    };

    virtual ~CredentialStore() = default;

    // False when the store did not take the secret (no service, locked, refused).
    virtual bool write (const juce::String& target, const juce::String& secret) = 0;
    virtual Lookup read (const juce::String& target) = 0;
    // True when the entry is gone afterwards, also when it never existed.
    virtual bool remove (const juce::String& target) = 0;
};

// Tests and tools: secrets in memory. `setAvailable (false)` makes it behave like a store whose
// service does not answer.
class InMemoryCredentialStore : public CredentialStore
{
public:
    bool write (const juce::String& target, const juce::String& secret) override;
    Lookup read (const juce::String& target) override;
    bool remove (const juce::String& target) override;

    void setAvailable (bool shouldAnswer);
    int readCount() const;

private:
    mutable std::mutex lock;
    std::map<juce::String, juce::String> secrets;
    bool available = true;
    int reads = 0;
};

// The user's Secret Service session (libsecret). When no service answers every call fails; there
// is no fallback to a file.
CredentialStore& systemCredentialStore();

} // namespace tulvex::ai
