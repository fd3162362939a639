/*
 * Keeps secrets in a map behind one mutex, with an availability flag that makes every call fail as
 * an unanswering service would.
 */
#include "ai/CredentialStore.h"

namespace tulvex::ai
{

bool InMemoryCredentialStore::write (const juce::String& target, const juce::String& secret)
{
    std::lock_guard<std::mutex> guard (lock);
    if (! available)
        return false;

    secrets[target] = secret;
    return true;
}

CredentialStore::Lookup InMemoryCredentialStore::read (const juce::String& target)
{
    std::lock_guard<std::mutex> guard (lock);
    // Counted before the availability check, so refused reads count too.
    ++reads;
    if (! available)
        return {};

    const auto found = secrets.find (target);
    if (found == secrets.end())
        return { true, false, {} };

    return { true, true, found->second };
}

bool InMemoryCredentialStore::remove (const juce::String& target)
{
    std::lock_guard<std::mutex> guard (lock);
    if (! available)
        return false;

    // Erasing a missing target still returns true, as the interface requires.
    secrets.erase (target);
    return true;
}

void InMemoryCredentialStore::setAvailable (bool shouldAnswer)
{
    std::lock_guard<std::mutex> guard (lock);
    available = shouldAnswer;
}

int InMemoryCredentialStore::readCount() const
{
    std::lock_guard<std::mutex> guard (lock);
    return reads;
}

} // namespace tulvex::ai
