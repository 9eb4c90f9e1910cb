#pragma once

#include <chrono>
#include <functional>
#include <thread>

/// Runs `step` (sync with the X server, poll the window) until `condition` holds; false after five
/// seconds. For tests that wait for another process, bounded in time.
inline bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        step();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}
