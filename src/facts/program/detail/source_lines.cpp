#include "facts/program/detail/source_lines.hpp"

#include <array>

namespace tovra::facts::program::detail {
namespace {

// The bytes a line break can start with; every other byte is passed over without a closer look.
constexpr std::array<bool, 256> kBreakStarts = [] {
    std::array<bool, 256> starts{};
    for (const unsigned char byte :
         {'\n', '\r', '\x0B', '\x0C', '\x1C', '\x1D', '\x1E', '\xC2', '\xE2'}) {
        starts[byte] = true;
    }
    return starts;
}();

// The length of the line break that starts at `i`, or 0 when none does.
std::size_t break_length(std::string_view source, std::size_t i) noexcept {
    const auto byte = static_cast<unsigned char>(source[i]);
    const auto next = [&](std::size_t k) {
        return i + k < source.size() ? static_cast<unsigned char>(source[i + k]) : 0;
    };
    if (byte == '\r') {
        return next(1) == '\n' ? 2 : 1;
    }
    if (byte == '\n' || byte == 0x0B || byte == 0x0C || (byte >= 0x1C && byte <= 0x1E)) {
        return 1;
    }
    if (byte == 0xC2 && next(1) == 0x85) {  // U+0085
        return 2;
    }
    if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {  // U+2028/9
        return 3;
    }
    return 0;
}

}  // namespace

std::size_t count_source_lines(std::string_view source) noexcept {
    std::size_t lines = 0;
    std::size_t line_start = 0;
    std::size_t i = 0;
    while (i < source.size()) {
        if (!kBreakStarts[static_cast<unsigned char>(source[i])]) {
            ++i;
            continue;
        }
        const std::size_t length = break_length(source, i);
        if (length == 0) {
            ++i;
            continue;
        }
        ++lines;
        i += length;
        line_start = i;
    }
    return line_start < source.size() ? lines + 1 : lines;
}

}  // namespace tovra::facts::program::detail
