// Test support: threads released at the same moment, for the tests of concurrent first requests.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tovra::facts::program::testing {

// Runs `request(t)` for t in [0, threads) on as many threads, released together, and waits for
// them all.
template <class Request>
void at_once(std::size_t threads, Request request) {
    std::atomic<bool> go = false;
    std::vector<std::thread> running;
    running.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        running.emplace_back([&go, &request, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            request(t);
        });
    }
    go = true;
    for (auto& thread : running) {
        thread.join();
    }
}

}  // namespace tovra::facts::program::testing
