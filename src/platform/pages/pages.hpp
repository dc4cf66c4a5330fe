#pragma once

#include <cstddef>

namespace tovra::platform::pages {

// Memory straight from the system, in pages, and hints on how to back it. Every mapping and every
// page hint of the module goes through here.

// The size of a large page (a transparent huge page), which the system backs in one page fault.
inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Room of its own for `bytes`, rounded up to whole large pages (large_span), aligned to a large
// page and asked for large pages, so that filling it costs one page fault a large page rather
// than one every 4 KiB; zero-filled. Null when the system has no room.
void* map_large(std::size_t bytes) noexcept;
// Gives back what map_large gave for the same number of bytes.
void unmap_large(void* room, std::size_t bytes) noexcept;
// What map_large maps for `bytes`: whole large pages; 0 when that does not fit in a size_t.
std::size_t large_span(std::size_t bytes) noexcept;

// Room of its own for `bytes` that costs no memory until it is written, and is not set aside in
// advance either; asked for large pages. Null when refused.
void* map_lazy(std::size_t bytes) noexcept;
// The same room grown to `bytes`, moved when it must be (its contents go along); null when
// refused, the old room then unchanged.
void* grow_lazy(void* room, std::size_t old_bytes, std::size_t bytes) noexcept;
// Gives back what map_lazy or grow_lazy gave, of `bytes` bytes.
void unmap_lazy(void* room, std::size_t bytes) noexcept;

// Asks the system to back the whole large pages that lie inside [data, data + size) with large
// pages. Only a hint: nothing changes when it is refused, and pages that also hold memory outside
// the range (a neighbour's) are never touched.
void ask_for_large_pages(void* data, std::size_t size) noexcept;

// Has the system back the whole small pages that lie inside [data, data + size) at once, before
// they are written, rather than at a page fault for each; their contents stay as they are. False
// when the system does not offer it (the pages then fault as they are written).
bool back_before_writing(void* data, std::size_t size) noexcept;

}  // namespace tovra::platform::pages
