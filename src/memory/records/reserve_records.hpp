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

// Makes room in `records` for one record more, as push_back would (by doubling), where the
// number of records is not known beforehand: a list that grows to megabytes asks for large pages
// as reserve_records does.
template <class T>
void room_for_one_more(std::vector<T>& records) {
    if (records.size() == records.capacity()) {
        reserve_records(records, records.empty() ? 8 : 2 * records.capacity());
    }
}

}  // namespace tovra::memory::records
