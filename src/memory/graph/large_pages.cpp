/*
 * Picks heap or mapped pages by size alone, so release_array needs the original byte count to take
 * the matching way back.
 */
#include "memory/graph/large_pages.hpp"

#include "platform/pages/pages.hpp"

namespace tovra::memory::graph {

void* allocate_array(std::size_t bytes) {
    if (bytes < kLargeArrayBytes) {
        return ::operator new(bytes);
    }
    void* room = platform::pages::map_large(bytes);
    // Failure becomes the exception a vector expects from its allocator.
    if (room == nullptr) {
        throw std::bad_alloc();
    }
    return room;
}

void release_array(void* room, std::size_t bytes) noexcept {
    if (room == nullptr) {
        return;
    }
    if (bytes < kLargeArrayBytes) {
        ::operator delete(room);
        return;
    }
    platform::pages::unmap_large(room, bytes);
}

}  // namespace tovra::memory::graph
