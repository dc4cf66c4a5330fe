#include "memory/graph/large_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tovra::memory::graph {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// What a large array maps: whole large pages.
std::size_t mapped_bytes(std::size_t bytes) {
    return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

}  // namespace

void* allocate_array(std::size_t bytes) {
    if (bytes < kLargeArrayBytes) {
        return ::operator new(bytes);
    }
    const std::size_t size = mapped_bytes(bytes);
    if (size < bytes || size + kLargePage < size) {
        throw std::bad_alloc();
    }
    // One large page more than needed, so that a run of whole large pages lies inside; the
    // rest is given back at once.
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
    if (aligned > start) {
        (void)munmap(mapped, aligned - start);
    }
    if (const std::uintptr_t tail = start + kLargePage - aligned; tail > 0) {
        (void)munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
    void* room = reinterpret_cast<void*>(aligned);
    (void)madvise(room, size, MADV_HUGEPAGE);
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
    (void)munmap(room, mapped_bytes(bytes));
}

}  // namespace tovra::memory::graph
