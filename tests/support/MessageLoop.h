#pragma once

#include "support/Deadline.h"

#include <juce_events/juce_events.h>

namespace tulvex::test
{

// Message thread: turns the message loop (posted messages, timers, window events) until the
// condition holds; false when the deadline passed first.
inline bool pumpUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit = patience)
{
    const Deadline deadline (limit);
    while (! condition())
    {
        if (deadline.passed())
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

} // namespace tulvex::test
