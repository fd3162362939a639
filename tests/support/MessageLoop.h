#pragma once

#include "support/Deadline.h"

#include <juce_events/juce_events.h>
#include <atomic>
#include <memory>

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

// Message thread: turns the message loop until everything posted before the call has run
// (messages run in the order they were posted); false when the deadline passed first.
inline bool runPostedMessages (std::chrono::milliseconds limit = patience)
{
    auto reached = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([reached] { reached->store (true); });
    return pumpUntil ([reached] { return reached->load(); }, limit);
}

} // namespace tulvex::test
