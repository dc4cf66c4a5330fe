#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace tovra::memory::graph {

// Room of `bytes` bytes, aligned for any type; arrays from kLargeArrayBytes on are mapped on
// their own, and the system is asked to back them with large pages, so that filling one costs a
// few page faults instead of one for every 4 KiB. Smaller ones come from the heap. Throws
// std::bad_alloc when there is no room.
void* allocate_array(std::size_t bytes);
// Gives back what `allocate_array` gave for the same number of bytes.
void release_array(void* room, std::size_t bytes) noexcept;

// From a quarter of a large page on, one large page costs less to fill than the small pages of
// the array would, and the room it holds beyond the array stays small beside the whole.
inline constexpr std::size_t kLargeArrayBytes = std::size_t{256} << 10;

// The allocator of the graph's arrays, which are filled once and grow to megabytes on a large
// memory: the large page hint is only a hint, and nothing else changes when it is refused.
template <class T>
struct ArrayAllocator {
    using value_type = T;

    ArrayAllocator() = default;
    template <class U>
    ArrayAllocator(const ArrayAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocate_array(count * sizeof(T)));
    }
    void deallocate(T* room, std::size_t count) noexcept {
        release_array(room, count * sizeof(T));
    }

    template <class U>
    friend bool operator==(const ArrayAllocator&, const ArrayAllocator<U>&) noexcept {
        return true;
    }
};

// A vector whose storage comes from `ArrayAllocator`.
template <class T>
using Array = std::vector<T, ArrayAllocator<T>>;

}  // namespace tovra::memory::graph
