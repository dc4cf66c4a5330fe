#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace tovra::platform::commonmark::detail {

// A growable array of plain values for the lists that grow with the length of a text: blocks,
// lines and the inline nodes of a paragraph. It grows with realloc, which moves a large array by
// remapping its pages: each page is written once, where a doubling vector copies every element into
// fresh pages at each step (and fresh pages are what a long paragraph spends most of its time on).
template <typename T>
class PodBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer&) = delete;
    PodBuffer& operator=(const PodBuffer&) = delete;
    PodBuffer(PodBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    PodBuffer& operator=(PodBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~PodBuffer() { std::free(data_); }

    T& push_back(const T& value) {
        if (size_ == capacity_) [[unlikely]] {
            return push_back_grown(value);
        }
        return data_[size_++] = value;
    }
    // A new last element, value-initialised in place.
    T& emplace_back() {
        if (size_ == capacity_) [[unlikely]] {
            grow();
        }
        return *::new (static_cast<void*>(data_ + size_++)) T{};
    }
    void pop_back() { --size_; }
    void reserve(std::size_t capacity) {
        if (capacity > capacity_) {
            resize_storage(capacity);
        }
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

  private:
    // Out of line, so that the common path of push_back stays small.
    [[gnu::noinline]] void grow() { resize_storage(capacity_ == 0 ? 64 : capacity_ * 2); }
    [[gnu::noinline]] T& push_back_grown(const T& value) {
        const T copy = value;  // `value` may lie in the buffer
        resize_storage(capacity_ == 0 ? 64 : capacity_ * 2);
        return data_[size_++] = copy;
    }
    void resize_storage(std::size_t capacity) {
        void* grown = std::realloc(data_, capacity * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace tovra::platform::commonmark::detail
