#pragma once

#include <chrono>

namespace tovra::platform::pages {

// Memory that the module freed goes back to the system once the module has had no parallel work
// for a short while (kIdleWhile), on a thread of its own: the free memory of the C heap (what the
// worker threads free stays in their allocator's arenas otherwise: hundreds of megabytes after a
// check of a large project) and what holders of memory of their own give back (the chunk pool's
// free chunks). Calls that follow each other closely keep what they need and pay no page faults
// to take it back; a process that has stopped calling keeps little. Taking it back costs the next
// call a page fault for each small page the heap gave back (about 90,000 more for a check of the
// 3.13 library than when it was kept: seconds of processor time where page faults are dear, as
// in a virtual machine), so the while lasts a few seconds: calls as close as an editor's checks
// while one types and saves keep what they need.
inline constexpr std::chrono::milliseconds kIdleWhile{5000};

// Marks parallel work for its lifetime (the worker pool marks each run started from outside
// it): nothing is given back meanwhile, and the while starts when the last such work ends.
class Busy {
  public:
    Busy() noexcept;
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    ~Busy();
};

// Says that memory was freed: it goes back once the module has been idle for kIdleWhile from now.
void freed_memory() noexcept;

// Registers what a holder of memory of its own gives back when the module is idle, before the
// heap's free memory goes back. Runs on the returning thread, one holder at a time; a holder
// registers once (a few at most).
void give_back_when_idle(void (*give_back)() noexcept) noexcept;

}  // namespace tovra::platform::pages
