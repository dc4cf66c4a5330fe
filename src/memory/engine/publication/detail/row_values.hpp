#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/source/models.hpp"

namespace tovra::memory::engine::publication::detail {

// A time point as the index stores it: signed nanoseconds since the Unix epoch. `seconds` and
// `nanoseconds` (0 to 999999999) give the instant as the system reports it, seconds negative
// before the epoch. The distance from the epoch saturates at the largest signed 64-bit count, on
// either side.
std::int64_t unix_nanoseconds(std::int64_t seconds, std::uint32_t nanoseconds) noexcept;

// The same for a time point of discovery.
std::int64_t time_nanoseconds(const source::TimePoint& time) noexcept;

// A native path as the index stores it: its bytes as text, every ill-formed UTF-8 sequence
// replaced by U+FFFD.
std::string path_text(std::string_view path);

// "a > b > c": a heading path as one text.
std::string joined_heading_path(const std::vector<std::string_view>& parts);

}  // namespace tovra::memory::engine::publication::detail
