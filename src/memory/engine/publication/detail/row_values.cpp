/*
 * Converts times, heading paths and file paths into the values that rows store, forcing
 * out-of-range times to a limit instead of failing.
 */
#include "memory/engine/publication/detail/row_values.hpp"

#include <limits>

#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::publication::detail {

std::int64_t unix_nanoseconds(std::int64_t seconds, std::uint32_t nanoseconds) noexcept {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    // Overflow saturates by the sign of the seconds: 10,000,000,000 s would be 10^19 ns, above the
    // maximum of about 9.22 * 10^18, and gives `kLimit`.
    if (__builtin_mul_overflow(seconds, std::int64_t{1'000'000'000}, &value) ||
        __builtin_add_overflow(value, std::int64_t{nanoseconds}, &value)) {
        return seconds < 0 ? -kLimit : kLimit;
    }
    // Raises the one value below `-kLimit`, so the range is symmetric.
    return value < -kLimit ? -kLimit : value;
}

std::int64_t time_nanoseconds(const source::TimePoint& time) noexcept {
    // Clamped before the cast, which would turn -1 into 4,294,967,295.
    const std::int64_t nanoseconds = time.nanoseconds < 0             ? 0
                                     : time.nanoseconds > 999'999'999 ? 999'999'999
                                                                      : time.nanoseconds;
    return unix_nanoseconds(time.seconds, static_cast<std::uint32_t>(nanoseconds));
}

// "A" and "B" give "A > B"; no parts give an empty text.
std::string joined_heading_path(const std::vector<std::string_view>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += " > ";
        }
        text += parts[i];
    }
    return text;
}

std::string path_text(std::string_view path) {
    return platform::text::lossy_utf8(path);
}

}  // namespace tovra::memory::engine::publication::detail
