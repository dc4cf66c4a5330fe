/*
 * Builds a quoted, escaped form of arbitrary bytes for use in messages. The input is first made
 * valid UTF-8, then walked one code point at a time; each is copied, given a short escape, or
 * written as a hexadecimal escape when it would not be visible by itself.
 */
#include "memory/engine/querying/detail/quoted_literal.hpp"

#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

namespace text = platform::text;

void append_escape(std::string& out, char32_t c) {
    constexpr char kDigits[] = "0123456789abcdef";
    out.append("\\u{");
    int shift = 20;
    while (shift > 0 && ((c >> shift) & 0xF) == 0) {
        shift -= 4;
    }
    for (; shift >= 0; shift -= 4) {
        out.push_back(kDigits[(c >> shift) & 0xF]);
    }
    out.push_back('}');
}

void append_character(std::string& out, char32_t c) {
    switch (c) {
        case '\\':
            out.append("\\\\");
            return;
        case '"':
            out.append("\\\"");
            return;
        case '\t':
            out.append("\\t");
            return;
        case '\r':
            out.append("\\r");
            return;
        case '\n':
            out.append("\\n");
            return;
        case '\0':
            out.append("\\0");
            return;
        default:
            break;
    }
    // Characters that extend a grapheme are tested separately, since they may count as printable
    // yet would merge with the character or quote before them.
    if (!text::is_printable(c) || text::extends_grapheme(c)) {
        append_escape(out, c);
    } else {
        text::append_utf8(out, c);
    }
}

}  // namespace

std::string quoted_literal(std::string_view raw) {
    // Invalid bytes are replaced before the loop, so that decoding meets only well-formed
    // sequences and `at` always lands on the start of a character.
    const std::string decoded = text::lossy_utf8(raw);
    std::string quoted;
    quoted.reserve(decoded.size() + 2);
    quoted.push_back('"');
    for (std::size_t at = 0; at < decoded.size();) {
        const text::DecodedCodePoint character = text::decode_code_point(decoded, at);
        append_character(quoted, character.value);
        at += character.length;
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace tovra::memory::engine::querying::detail
