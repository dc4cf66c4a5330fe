#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace tovra::facts::syntax {

// A list of plain values (copied as bytes, never destroyed) in room of its own, for the lists of
// a walk: made once and then read. New places are left unset, never zero-filled, and a maker
// that filled room of its own hands it over without a copy.
template <class T>
class WalkList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    using value_type = T;
    using iterator = const T*;
    using const_iterator = const T*;

    WalkList() = default;
    WalkList(WalkList&& other) noexcept
        : begin_(std::exchange(other.begin_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          room_(std::exchange(other.room_, 0)) {}
    WalkList& operator=(WalkList&& other) noexcept {
        std::swap(begin_, other.begin_);
        std::swap(size_, other.size_);
        std::swap(room_, other.room_);
        return *this;
    }
    WalkList(const WalkList&) = delete;
    WalkList& operator=(const WalkList&) = delete;
    ~WalkList() { release(); }

    // Takes over `size` values set at the start of `room` places allocated by std::allocator<T>.
    static WalkList adopt(T* begin, std::size_t size, std::size_t room) noexcept {
        WalkList list;
        list.begin_ = begin;
        list.size_ = size;
        list.room_ = room;
        return list;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const T& operator[](std::size_t i) const noexcept { return begin_[i]; }
    T& operator[](std::size_t i) noexcept { return begin_[i]; }
    const T* data() const noexcept { return begin_; }
    T* data() noexcept { return begin_; }
    const T* begin() const noexcept { return begin_; }
    const T* end() const noexcept { return begin_ + size_; }

    // `count` values in all: those kept stay, new ones are unset; growing at least doubles the
    // room.
    void resize(std::size_t count) {
        if (count > room_) {
            reallocate(std::max<std::size_t>({count, 2 * room_, 16}));
        }
        size_ = count;
    }
    void push_back(const T& value) {
        if (size_ == room_) [[unlikely]] {
            reallocate(std::max<std::size_t>(2 * room_, 16));
        }
        begin_[size_++] = value;
    }

    friend bool operator==(const WalkList& left, const WalkList& right) {
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }

  private:
    void reallocate(std::size_t room) {
        T* const fresh = std::allocator<T>().allocate(room);
        if (size_ != 0) {
            std::memcpy(static_cast<void*>(fresh), begin_, size_ * sizeof(T));
        }
        release();
        begin_ = fresh;
        room_ = room;
    }
    void release() noexcept {
        if (begin_ != nullptr) {
            std::allocator<T>().deallocate(begin_, room_);
        }
        begin_ = nullptr;
    }

    T* begin_ = nullptr;
    std::size_t size_ = 0;
    std::size_t room_ = 0;
};

}  // namespace tovra::facts::syntax
