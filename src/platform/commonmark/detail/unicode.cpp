/*
 * Reads single code points out of UTF-8 text, classifies them and folds case for label comparison.
 * ASCII is handled directly throughout, and ICU is asked only about the rest. Bytes that do not
 * decode become kReplacement, so callers never see the decoder's own marker values.
 */
#include "platform/commonmark/detail/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

char32_t code_point_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return U'\n';
    }
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
        return static_cast<unsigned char>(text[pos]);
    }
    const char32_t c = text::decode_code_point(text, pos).value;
    return c >= text::kUndecodableByte ? kReplacement : c;
}

char32_t code_point_before(std::string_view text, std::size_t pos) {
    // A `pos` equal to the text's size is valid here and reads the last character, whereas
    // code_point_at() treats it as the edge.
    if (pos == 0 || pos > text.size()) {
        return U'\n';
    }
    if (static_cast<unsigned char>(text[pos - 1]) < 0x80) {
        return static_cast<unsigned char>(text[pos - 1]);
    }
    return code_point_at(text, text::previous_code_point_start(text, pos));
}

// Vertical tab is not whitespace here, nor is U+0085, which is a control character; U+00A0 is,
// being a space separator.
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
    text::append_utf8(out, (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? kReplacement : c);
}

// The result can differ in length from the input, as `ß` folds to `ss`, so offsets into one do not
// apply to the other.
std::string fold_case(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto [c, bytes] = text::decode_code_point(text, pos);
        pos += bytes;
        if (c < 0x80) {
            folded.push_back(ascii_lower(static_cast<char>(c)));
            continue;
        }
        if (c >= text::kUndecodableByte) {
            append_utf8(folded, kReplacement);
            continue;
        }
        // Full folding may yield up to three code points (U+0390 folds to three).
        UChar source[2];
        // ICU works in UTF-16: a code point up to U+FFFF takes one unit of `source`, a higher one
        // takes a surrogate pair.
        std::int32_t source_length = 0;
        U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(c));
        UChar target[8];
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length =
            u_strFoldCase(target, 8, source, source_length, U_FOLD_CASE_DEFAULT, &status);
        // If ICU reports an error, the character is kept unfolded instead of being dropped.
        if (U_FAILURE(status)) {
            append_utf8(folded, c);
            continue;
        }
        // U16_NEXT advances `i` by one or two units, joining a surrogate pair into one code point
        // before it is encoded.
        for (std::int32_t i = 0; i < length;) {
            UChar32 unit = 0;
            U16_NEXT(target, i, length, unit);
            append_utf8(folded, static_cast<char32_t>(unit));
        }
    }
    return folded;
}

}  // namespace tovra::platform::commonmark::detail
