#include "platform/pages/pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tovra::platform::pages {
namespace {

std::uintptr_t small_page() noexcept {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Calls `advice` (see madvise) on the whole pages of `page` bytes inside [data, data + size):
// false when there are some and the system refused.
bool advise_inside(void* data, std::size_t size, std::uintptr_t page, int advice) noexcept {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + size) & ~(page - 1);
    if (last <= first || first < start) {
        return true;
    }
    return madvise(reinterpret_cast<void*>(first), last - first, advice) == 0;
}

// Asks for large pages for the whole of a mapping of our own. The advice covers exactly the
// mapping, so that it stays one piece the system can move when it grows (advice on a part would
// split it).
void ask_for_large_pages_all(void* room, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    (void)madvise(room, bytes, MADV_HUGEPAGE);
#else
    (void)room;
    (void)bytes;
#endif
}

}  // namespace

std::size_t large_span(std::size_t bytes) noexcept {
    const std::size_t span = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    return span < bytes ? 0 : span;
}

void* map_large(std::size_t bytes) noexcept {
    const std::size_t size = large_span(bytes);
    if (size == 0 || size + kLargePage < size) {
        return nullptr;
    }
    // One large page more than needed, so that a run of whole large pages lies inside; the rest
    // is given back at once.
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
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
    ask_for_large_pages_all(room, size);
    return room;
}

void unmap_large(void* room, std::size_t bytes) noexcept {
    if (room != nullptr) {
        (void)munmap(room, large_span(bytes));
    }
}

void* map_lazy(std::size_t bytes) noexcept {
    void* room = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) {
        return nullptr;
    }
    ask_for_large_pages_all(room, bytes);
    return room;
}

void* grow_lazy(void* room, std::size_t old_bytes, std::size_t bytes) noexcept {
    void* grown = mremap(room, old_bytes, bytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) {
        return nullptr;
    }
    ask_for_large_pages_all(grown, bytes);
    return grown;
}

void unmap_lazy(void* room, std::size_t bytes) noexcept {
    if (room != nullptr) {
        (void)munmap(room, bytes);
    }
}

void ask_for_large_pages(void* data, std::size_t size) noexcept {
#if defined(MADV_HUGEPAGE)
    (void)advise_inside(data, size, kLargePage, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

bool back_before_writing(void* data, std::size_t size) noexcept {
#if defined(MADV_POPULATE_WRITE)
    return advise_inside(data, size, small_page(), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
    return false;
#endif
}

}  // namespace tovra::platform::pages
