#include "platform/commonmark/detail/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

#include "platform/commonmark/detail/characters.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

char32_t code_point_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return U'\n';
    }
    const auto first = static_cast<unsigned char>(text[pos]);
    if (first < 0x80) {
        return first;
    }
    std::int32_t offset = static_cast<std::int32_t>(pos);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset,
            static_cast<std::int32_t>(text.size()), c);
    return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

char32_t code_point_before(std::string_view text, std::size_t pos) {
    if (pos == 0 || pos > text.size()) {
        return U'\n';
    }
    const auto last = static_cast<unsigned char>(text[pos - 1]);
    if (last < 0x80) {
        return last;
    }
    std::int32_t offset = static_cast<std::int32_t>(pos);
    UChar32 c = 0;
    U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), 0, offset, c);
    return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

bool is_unicode_whitespace(char32_t c) {
    if (c < 0x80) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    }
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool is_unicode_punctuation(char32_t c) {
    if (c < 0x80) {
        return is_ascii_punctuation(static_cast<char>(c));
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONNECTOR_PUNCTUATION:
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL:
            return true;
        default:
            return false;
    }
}

void append_utf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string fold_case(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            folded.push_back(ascii_lower(static_cast<char>(byte)));
            ++pos;
            continue;
        }
        std::int32_t offset = static_cast<std::int32_t>(pos);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), offset,
                static_cast<std::int32_t>(text.size()), c);
        pos = static_cast<std::size_t>(offset);
        if (c < 0) {
            append_utf8(folded, kReplacement);
            continue;
        }
        // Full folding may yield up to three code points (U+0390 folds to three).
        UChar source[2];
        std::int32_t source_length = 0;
        U16_APPEND_UNSAFE(source, source_length, c);
        UChar target[8];
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length =
            u_strFoldCase(target, 8, source, source_length, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            append_utf8(folded, static_cast<char32_t>(c));
            continue;
        }
        for (std::int32_t i = 0; i < length;) {
            UChar32 unit = 0;
            U16_NEXT(target, i, length, unit);
            append_utf8(folded, static_cast<char32_t>(unit));
        }
    }
    return folded;
}

}  // namespace tovra::platform::commonmark::detail
