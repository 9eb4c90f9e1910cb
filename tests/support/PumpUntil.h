#pragma once

#include <chrono>
#include <functional>
#include <thread>

/// Runs `step` (sync with the X server, poll the network) until `condition` holds; false once `limit`
/// has passed. The step runs at least once, so a limit of 0 is one turn. For tests that wait for
/// another process or thread, bounded in time; `pause` spaces out turns whose condition is costly to
/// read (a picture from the X server).
inline bool pumpUntil(const std::function<void()>& step, const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(5),
                      std::chrono::milliseconds pause = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        step();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
}
