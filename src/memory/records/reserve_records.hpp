#pragma once

#include <cstddef>
#include <vector>

#include "platform/pages/pages.hpp"

namespace tovra::memory::records {

// From this size on, a list of records asks for large pages.
inline constexpr std::size_t kLargeRecordListBytes = platform::pages::kLargePage;

// Makes room in `records` for `count` records. A list of megabytes (a note of a record every few
// bytes) also asks the system for large pages, so that filling it costs a page fault every
// 2 MiB rather than every 4 KiB; only a hint, refused without harm.
template <class T>
void reserve_records(std::vector<T>& records, std::size_t count) {
    records.reserve(count);
    const std::size_t bytes = records.capacity() * sizeof(T);
    if (bytes >= kLargeRecordListBytes) {
        platform::pages::ask_for_large_pages(records.data(), bytes);
    }
}

}  // namespace tovra::memory::records
