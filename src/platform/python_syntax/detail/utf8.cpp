/*
 * Converts between code points and UTF-8 bytes one character at a time, and spells a code point in
 * hexadecimal. The functions keep no state. Encoding accepts surrogates while decoding refuses
 * them, so a lone surrogate written by append_utf8 does not read back through decode_utf8.
 */
#include "platform/python_syntax/detail/utf8.hpp"

namespace tovra::platform::python_syntax::detail {
namespace {

bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

DecodedChar decode_utf8(std::string_view text, std::size_t position) noexcept {
    // `position` must lie inside the text: the subtraction is unsigned and byte(0) is read without
    // a check.
    const std::size_t available = text.size() - position;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[position + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could begin only overlong forms, and leads above F4 only values past U+10FFFF, so
    // they fall through with the stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return {};
    }
    if (available < length) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(byte(i))) {
            return {};
        }
        // For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // The lead byte alone does not rule these out: E0 80 80 gives 0, below its minimum of 0x800,
    // and F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || surrogate) {
        return {};
    }
    return {value, length};
}

void append_utf8(char32_t code_point, std::string& out) {
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (code_point < 0x80) {
        put(code_point);
    } else if (code_point < 0x800) {
        put(0xC0 | (code_point >> 6));
        put(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        put(0xE0 | (code_point >> 12));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else {
        put(0xF0 | (code_point >> 18));
        put(0x80 | ((code_point >> 12) & 0x3F));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    }
}

std::string code_point_label(char32_t code_point) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // The size test pads with zeros, so 0x41 becomes "U+0041" and 0 becomes "U+0000".
    for (char32_t rest = code_point; rest != 0 || hex.size() < 4; rest >>= 4) {
        hex.insert(hex.begin(), kDigits[rest & 0xF]);
    }
    return "U+" + hex;
}

}  // namespace tovra::platform::python_syntax::detail
