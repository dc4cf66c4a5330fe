#include "platform/text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace tovra::platform::text {
namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The number of bytes a sequence with this lead byte takes, and the smallest value it may hold
// (anything below is an overlong form); 0 for a byte that cannot lead a sequence.
struct Lead {
    std::size_t length;
    char32_t minimum;
    char32_t bits;
};

Lead lead_of(unsigned char byte) {
    if (byte < 0x80) {
        return {1, 0, byte};
    }
    if ((byte & 0xE0) == 0xC0) {
        return {2, 0x80, static_cast<char32_t>(byte & 0x1F)};
    }
    if ((byte & 0xF0) == 0xE0) {
        return {3, 0x800, static_cast<char32_t>(byte & 0x0F)};
    }
    if ((byte & 0xF8) == 0xF0) {
        return {4, 0x10000, static_cast<char32_t>(byte & 0x07)};
    }
    return {0, 0, 0};
}

bool is_surrogate(char32_t value) {
    return value >= 0xD800 && value <= 0xDFFF;
}

// The number of bytes at `at` that begin a well-formed sequence without completing it (at least
// 1): the part that one replacement character stands for.
std::size_t ill_formed_length(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    const std::size_t length = first >= 0xC2 && first <= 0xF4 ? lead_of(first).length : 0;
    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
    const unsigned char low = first == 0xE0 ? 0xA0 : first == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = first == 0xED ? 0x9F : first == 0xF4 ? 0x8F : 0xBF;
    std::size_t taken = 1;
    while (taken < length && at + taken < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at + taken]);
        if (taken == 1 ? (byte < low || byte > high) : !is_continuation(byte)) {
            break;
        }
        ++taken;
    }
    return taken;
}

// Where the valid UTF-8 that starts at `at` ends: the end of the text, or the first byte that
// does not start a well-formed sequence. Runs of ASCII are skipped eight bytes at a time.
std::size_t valid_run_end(std::string_view text, std::size_t at);

}  // namespace

DecodedCodePoint decode_code_point(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) {
        return {first, 1};
    }
    const DecodedCodePoint undecodable{kUndecodableByte + first, 1};
    const Lead lead = lead_of(first);
    if (lead.length == 0 || at + lead.length > text.size()) {
        return undecodable;
    }
    char32_t value = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte)) {
            return undecodable;
        }
        value = (value << 6) | (byte & 0x3F);
    }
    if (value < lead.minimum || value > 0x10FFFF || is_surrogate(value)) {
        return undecodable;
    }
    return {value, lead.length};
}

bool is_valid_utf8(std::string_view text) {
    return valid_run_end(text, 0) == text.size();
}

std::size_t previous_code_point_start(std::string_view text, std::size_t at) {
    std::size_t start = at - 1;
    while (start > 0 && at - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start]))) {
        --start;
    }
    // Only a well-formed sequence that ends exactly at `at` is one code point.
    return start + decode_code_point(text, start).length == at ? start : at - 1;
}

bool is_code_point_boundary(std::string_view text, std::size_t at) {
    return at >= text.size() || !is_continuation(static_cast<unsigned char>(text[at]));
}

std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0;;) {
        const std::size_t end = valid_run_end(bytes, at);
        out.append(bytes.substr(at, end - at));
        if (end == bytes.size()) {
            return out;
        }
        out.append("\xEF\xBF\xBD");
        at = end + ill_formed_length(bytes, end);
    }
}

void append_utf8(std::string& out, char32_t code_point) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (code_point < 0x80) {
        byte(code_point);
    } else if (code_point < 0x800) {
        byte(0xC0 | (code_point >> 6));
        byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        byte(0xE0 | (code_point >> 12));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    } else {
        byte(0xF0 | (code_point >> 18));
        byte(0x80 | ((code_point >> 12) & 0x3F));
        byte(0x80 | ((code_point >> 6) & 0x3F));
        byte(0x80 | (code_point & 0x3F));
    }
}

namespace {

std::size_t valid_run_end(std::string_view text, std::size_t at) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (at < text.size()) {
        std::uint64_t word = 0;
        while (at + sizeof word <= text.size()) {
            std::memcpy(&word, text.data() + at, sizeof word);
            if ((word & kHighBits) != 0) {
                break;
            }
            at += sizeof word;
        }
        if (at == text.size()) {
            break;
        }
        const DecodedCodePoint decoded = decode_code_point(text, at);
        if (decoded.value >= kUndecodableByte) {
            return at;
        }
        at += decoded.length;
    }
    return at;
}

}  // namespace

}  // namespace tovra::platform::text
