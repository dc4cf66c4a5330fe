/*
 * Answers character questions, lower-cases and trims text, settling ASCII with plain comparisons
 * and asking ICU about the rest. Values beyond the code point range are turned away before they
 * reach ICU. The trimming functions walk UTF-8 with the decoder from utf8.hpp and apply the same
 * white space test to what it yields.
 */
#include "platform/text/unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "platform/text/utf8.hpp"

namespace tovra::platform::text {

namespace {

// Checks the upper limit only; surrogates pass and are left to ICU's properties.
bool is_code_point(char32_t c) {
    return c <= 0x10FFFF;
}

}  // namespace

std::string lower_case(std::string_view text) {
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Pure ASCII needs neither validation nor a case map.
    if (ascii) {
        std::string lower(text);
        for (char& c : lower) {
            // Setting bit 0x20 turns "A" (0x41) into "a" (0x61). The range check matters, as the
            // same bit would turn "[" into "{".
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
        }
        return lower;
    }
    // ICU takes 32-bit lengths; the limit keeps the sizes cast below within range. Longer text
    // comes back unchanged, like invalid text.
    if (!is_valid_utf8(text) || text.size() > INT32_MAX / 4) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status),
                                                                   ucasemap_close);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    // Lower case can take more bytes than the original: U+0130 grows from two to three. The spare
    // 16 bytes usually avoid a second attempt.
    std::string lower(text.size() + 16, '\0');
    int32_t length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // ICU functions return at once when handed a failed status, so the overflow of the first
        // attempt must be cleared before the second.
        status = U_ZERO_ERROR;
        length = ucasemap_utf8ToLower(map.get(), lower.data(), static_cast<int32_t>(lower.size()),
                                      text.data(), static_cast<int32_t>(text.size()), &status);
        if (status != U_BUFFER_OVERFLOW_ERROR) {
            break;
        }
        lower.resize(static_cast<std::size_t>(length));  // the size it needs
    }
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    // Cuts off the unused part of the buffer.
    lower.resize(static_cast<std::size_t>(length));
    return lower;
}

bool is_alphabetic(char32_t c) {
    if (c < 0x80) {
        // Folding the case bit lets one range test cover both cases; no other ASCII character
        // folds into a to z.
        return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    }
    return is_code_point(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
    if (c < 0x80) {
        return c >= '0' && c <= '9';
    }
    if (!is_code_point(c)) {
        return false;
    }
    const auto category = u_charType(static_cast<UChar32>(c));
    // Wider than decimal digits: the Roman numeral U+2167 and the fraction U+00BD count too.
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) {
    if (c < 0x80) {
        // The range covers tab, line feed, vertical tab, form feed and carriage return.
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    return is_code_point(c) && u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_identifier_start(char32_t c) {
    if (c < 0x80) {
        // The underscore is admitted by hand, as it lacks XID_Start.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    return is_code_point(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_START);
}

bool is_identifier_continue(char32_t c) {
    if (c < 0x80) {
        return is_identifier_start(c) || (c >= '0' && c <= '9');
    }
    return is_code_point(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_XID_CONTINUE);
}

bool is_uppercase(char32_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z';
    }
    return is_code_point(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool is_lowercase(char32_t c) {
    if (c < 0x80) {
        return c >= 'a' && c <= 'z';
    }
    return is_code_point(c) && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_printable(char32_t c) {
    if (c < 0x80) {
        return c >= 0x20 && c < 0x7F;
    }
    if (!is_code_point(c)) {
        return false;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_PRIVATE_USE_CHAR:
        case U_SURROGATE:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        // U+0020 was already accepted in the ASCII branch, so this rejects the other spaces, such
        // as the no-break space U+00A0.
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

bool extends_grapheme(char32_t c) {
    // The first character with this property is U+0300, so lower values skip the lookup.
    return c >= 0x300 && is_code_point(c) &&
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

void append_lower_case(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c));
        return;
    }
    if (!is_code_point(c)) {
        return;
    }
    const auto code_point = static_cast<UChar32>(c);
    UChar source[2] = {static_cast<UChar>(code_point), 0};
    // ICU's string function works on UTF-16, where code points from U+10000 take a surrogate pair:
    // U+10400 becomes 0xD801, 0xDC00, replacing the truncated value set above.
    const int32_t source_length = c < 0x10000 ? 1 : 2;
    if (source_length == 2) {
        source[0] = U16_LEAD(code_point);
        source[1] = U16_TRAIL(code_point);
    }
    UChar lower[16];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t lower_length = u_strToLower(lower, 16, source, source_length, "", &status);
    // If the mapping fails or does not fit, the character is kept as it was rather than lost.
    if (U_FAILURE(status) || lower_length > 16) {
        append_utf8(out, c);
        return;
    }
    for (int32_t i = 0; i < lower_length;) {
        UChar32 mapped = 0;
        // Advances `i` itself, by two units for a surrogate pair. U+0130 yields two code points
        // here, "i" and U+0307.
        U16_NEXT(lower, i, lower_length, mapped);
        append_utf8(out, static_cast<char32_t>(mapped));
    }
}

namespace {

// An ASCII byte is a code point of its own; these are the white space among them.
bool is_ascii_white_space(unsigned char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

}  // namespace

std::string_view trim_start(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto byte = static_cast<unsigned char>(text[start]);
        if (byte < 0x80) {
            if (!is_ascii_white_space(byte)) {
                break;
            }
            ++start;
            continue;
        }
        const DecodedCodePoint decoded = decode_code_point(text, start);
        // An undecodable byte is not white space, so trimming stops there and keeps it.
        if (!is_white_space(decoded.value)) {
            break;
        }
        start += decoded.length;
    }
    return text.substr(start);
}

std::string_view trim_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const auto byte = static_cast<unsigned char>(text[end - 1]);
        if (byte < 0x80) {
            if (!is_ascii_white_space(byte)) {
                break;
            }
            --end;
            continue;
        }
        // The byte before `end` may be the last of a longer sequence, so step back to its start
        // before decoding. For U+3000 (E3 80 80), `end` drops by three.
        const std::size_t start = previous_code_point_start(text, end);
        if (!is_white_space(decode_code_point(text, start).value)) {
            break;
        }
        end = start;
    }
    return text.substr(0, end);
}

}  // namespace tovra::platform::text
