#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tulvex::test
{

// How long a test waits for work that another thread, a timer, a server or the window system is
// to do. Tests wait for the work itself; this only turns a hang into a failure, so it is far
// longer than the work takes on a slow machine whose cores are busy.
inline constexpr std::chrono::milliseconds patience { 60000 };

// A moment `limit` after construction, on the steady clock.
class Deadline
{
public:
    explicit Deadline (std::chrono::milliseconds limit = patience) : end (std::chrono::steady_clock::now() + limit) {}

    bool passed() const { return std::chrono::steady_clock::now() >= end; }

private:
    std::chrono::steady_clock::time_point end;
};

// Polls until the condition holds; false when the deadline passed first.
inline bool waitUntil (const std::function<bool()>& condition, std::chrono::milliseconds limit = patience)
{
    const Deadline deadline (limit);
    while (! condition())
    {
        if (deadline.passed())
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

} // namespace tulvex::test
