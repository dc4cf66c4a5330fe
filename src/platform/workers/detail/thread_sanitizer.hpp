#pragma once

// The order that oneTBB gives between the thread that hands work to the pool and the workers that
// run it, told to ThreadSanitizer. oneTBB's library is not instrumented: without these marks
// every handed-over capture looks like a data race. Nothing in other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVRA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TOVRA_THREAD_SANITIZER 1
#endif

#if defined(TOVRA_THREAD_SANITIZER)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace tovra::platform::workers::detail {

// What happened on this thread before comes before what follows an acquire of the same address.
inline void handed_over(const void* address) noexcept {
#if defined(TOVRA_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(address));
#else
    (void)address;
#endif
}

// What follows comes after every handed_over of the address so far.
inline void taken_over(const void* address) noexcept {
#if defined(TOVRA_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(address));
#else
    (void)address;
#endif
}

// A stretch of work ordered after everything handed over at the address so far, handed over in
// turn when it ends (by an exception too), and then ordered after every stretch ended before.
class HandOver {
  public:
    explicit HandOver(const void* address) noexcept : address_(address) {
        taken_over(address);
        handed_over(address);
    }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    ~HandOver() {
        handed_over(address_);
        taken_over(address_);
    }

  private:
    const void* address_;
};

// The memory accesses of this thread left unseen for its lifetime: for the making of a task, in
// memory that oneTBB's library took back from another thread, unseen, and gives out again.
class Unobserved {
  public:
    Unobserved() noexcept {
#if defined(TOVRA_THREAD_SANITIZER)
        __tsan_ignore_thread_begin();
#endif
    }
    Unobserved(const Unobserved&) = delete;
    Unobserved& operator=(const Unobserved&) = delete;
    ~Unobserved() {
#if defined(TOVRA_THREAD_SANITIZER)
        __tsan_ignore_thread_end();
#endif
    }
};

}  // namespace tovra::platform::workers::detail
