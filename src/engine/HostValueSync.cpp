#include "engine/HostValueSync.h"

#include "engine/HeldValueNotification.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

namespace
{
constexpr auto none = std::numeric_limits<float>::quiet_NaN();

std::unique_ptr<std::atomic<float>[]> noValues (size_t count) {
    auto values = std::make_unique<std::atomic<float>[]> (count);
    for (size_t i = 0; i < count; ++i)
        values[i].store (none, std::memory_order_relaxed);
    return values;
}

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

HostValueSync::HostValueSync (juce::AudioProcessor& processor) :
    parameters (processor.getParameters()), count ((size_t) parameters.size()), announced (noValues (count)),
    superseded (noValues (count)), restoredValue (noValues (count))
{
}

HostValueSync::~HostValueSync()
{
    cancelPendingUpdate();
}

void HostValueSync::parameterChanged (int index, float value)
{
    if (! juce::isPositiveAndBelow (index, (int) count))
        return;

    const auto i = (size_t) index;
    if (onMessageThread())
        announced[i].store (value, std::memory_order_relaxed);

    auto late = superseded[i].load (std::memory_order_acquire);
    if (std::isnan (late) || late != value || ! superseded[i].compare_exchange_strong (late, none))
        return;

    // The host's late copy of a value the restore superseded: the restored value stays.
    setHeldValueNotifyingHost (*parameters[index], restoredValue[i].load (std::memory_order_relaxed));
}

void HostValueSync::restored()
{
    // Marks of an earlier restore go: the host sent its copies before this restore began (JUCE's
    // host sends everything it kept before it restores).
    const auto offMessageThread = ! onMessageThread();
    std::vector<int> marked;
    for (size_t i = 0; i < count; ++i)
    {
        const auto told = announced[i].exchange (none, std::memory_order_relaxed);
        const auto now = parameters[(int) i]->getValue();
        if (! offMessageThread || std::isnan (told) || told == now)
        {
            superseded[i].store (none, std::memory_order_release);
            continue;
        }

        restoredValue[i].store (now, std::memory_order_relaxed);
        superseded[i].store (told, std::memory_order_release);
        marked.push_back ((int) i);
    }

    if (marked.empty())
        return;

    {
        const juce::ScopedLock lock (pendingLock);
        pending.insert (pending.end(), marked.begin(), marked.end());
    }
    triggerAsyncUpdate();
}

void HostValueSync::handleAsyncUpdate()
{
    std::vector<int> indices;
    {
        const juce::ScopedLock lock (pendingLock);
        std::swap (indices, pending);
    }
    std::sort (indices.begin(), indices.end());
    indices.erase (std::unique (indices.begin(), indices.end()), indices.end());

    // Told from here, the value the plug-in holds replaces any older copy the host keeps; the
    // mark goes only after that, so a copy arriving meanwhile is still undone.
    for (const auto index : indices)
    {
        auto* parameter = parameters[index];
        const auto mark = superseded[(size_t) index].load (std::memory_order_acquire);
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
        auto expected = mark;
        superseded[(size_t) index].compare_exchange_strong (expected, none);
    }
}

} // namespace tulvex
