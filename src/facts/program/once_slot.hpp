#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace tovra::facts::program {

// A value computed at most once, on first demand, and then kept. The first caller runs the fill;
// callers that arrive meanwhile wait for it and then read the same value. When the fill throws,
// the slot stays empty, the exception reaches that caller, and the next request (a waiter
// included) runs the fill again. Waiting needs nothing but this slot, so a filling thread can
// never be blocked by a waiter.
template <class Value>
class OnceSlot {
  public:
    using value_type = Value;

    OnceSlot() = default;
    OnceSlot(const OnceSlot&) = delete;
    OnceSlot& operator=(const OnceSlot&) = delete;

    template <class Fill>
    const Value& get(Fill&& fill) {
        if (ready_.load(std::memory_order_acquire)) {
            return *value_;
        }
        std::unique_lock lock(mutex_);
        filled_.wait(lock, [this] { return value_.has_value() || !filling_; });
        if (value_) {
            return *value_;
        }
        filling_ = true;
        lock.unlock();
        try {
            Value value = std::forward<Fill>(fill)();
            lock.lock();
            value_.emplace(std::move(value));
        } catch (...) {
            lock.lock();
            filling_ = false;
            filled_.notify_all();
            throw;
        }
        filling_ = false;
        ready_.store(true, std::memory_order_release);
        filled_.notify_all();
        return *value_;
    }

    // True once a fill has succeeded.
    bool filled() const noexcept { return ready_.load(std::memory_order_acquire); }

  private:
    std::mutex mutex_;
    std::condition_variable filled_;
    std::optional<Value> value_;
    bool filling_ = false;
    std::atomic<bool> ready_ = false;
};

}  // namespace tovra::facts::program
