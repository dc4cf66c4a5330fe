#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra::platform::commonmark::detail {

struct Autolink {
    std::uint32_t end = 0;  // position after the closing `>`
    bool email = false;
};

// `<scheme:address>` or `<user@host>` at `pos` (a `<`).
std::optional<Autolink> scan_autolink(std::string_view text, std::uint32_t pos);

}  // namespace tovra::platform::commonmark::detail
