/*
 * Recognises a character reference at the start of a text and tells how many bytes it spans and
 * what it stands for. A text that begins with "&#" has its digits decoded into the caller's
 * buffer; any other is scanned as a name up to its semicolon and looked up in a static table. That
 * table must be sorted by unsigned byte value, as both the index built from it at compile time and
 * the binary search depend on the order. The text of a numeric result views the caller's buffer,
 * so it holds only until that buffer changes.
 */
#include "platform/commonmark/detail/entities.hpp"

#include <algorithm>
#include <iterator>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/unicode.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

struct NamedReference {
    std::string_view name;
    std::string_view text;
};

constexpr NamedReference kNamedReferences[] = {
#include "platform/commonmark/detail/entity_table.inc"
};

// Bounds the scan for a name, so that a long run of letters after '&' costs little. A longer name
// in the table could not be found.
constexpr std::size_t kLongestName = 32;

// Where the names of each first byte start in the sorted table (names are ASCII
// alphanumeric), so that a lookup searches only the names that share its first letter.
struct FirstByteIndex {
    // One slot for each ASCII byte and one more, so that begin[first + 1] also exists for byte
    // 127. A byte that starts no name gets an empty range.
    std::uint16_t begin[129] = {};
};

constexpr FirstByteIndex kFirstByteIndex = [] {
    FirstByteIndex index;
    std::size_t entry = 0;
    for (std::size_t byte = 0; byte <= 128; ++byte) {
        // entry never moves back, so the two loops together pass over the table once.
        while (entry < std::size(kNamedReferences) &&
               static_cast<unsigned char>(kNamedReferences[entry].name[0]) < byte) {
            ++entry;
        }
        index.begin[byte] = static_cast<std::uint16_t>(entry);
    }
    return index;
}();

std::optional<std::string_view> named_reference(std::string_view name) {
    // The caller has checked that the name has at least one character.
    const auto first = static_cast<unsigned char>(name[0]);
    if (first >= 128) {
        return std::nullopt;
    }
    const NamedReference* begin = kNamedReferences + kFirstByteIndex.begin[first];
    const NamedReference* end = kNamedReferences + kFirstByteIndex.begin[first + 1];
    // Names are short and differ early: compared byte by byte in place of a library call.
    const auto before = [](std::string_view left, std::string_view right) {
        const std::size_t common = std::min(left.size(), right.size());
        for (std::size_t i = 0; i < common; ++i) {
            if (left[i] != right[i]) {
                return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[i]);
            }
        }
        return left.size() < right.size();
    };
    const auto found = std::lower_bound(
        begin, end, name,
        [&](const NamedReference& entry, std::string_view key) { return before(entry.name, key); });
    // lower_bound() gives the first entry not less than the name, which may be a different one, so
    // equality still has to be tested.
    if (found == end || found->name != name) {
        return std::nullopt;
    }
    return found->text;
}

std::optional<CharacterReference> numeric_reference(std::string_view text, std::string& buffer) {
    // text starts with "&#".
    std::size_t pos = 2;
    const bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');
    if (hex) {
        ++pos;
    }
    const std::size_t digits_start = pos;
    // The limit also keeps value from overflowing: it reaches 9,999,999 or 0xFFFFFF at most. One
    // digit more stops the loop and then fails the semicolon test.
    const std::size_t max_digits = hex ? 6 : 7;
    char32_t value = 0;
    while (pos < text.size() && pos - digits_start < max_digits &&
           (hex ? is_ascii_hex_digit(text[pos]) : is_ascii_digit(text[pos]))) {
        const char c = text[pos];
        const char32_t digit = is_ascii_digit(c) ? static_cast<char32_t>(c - '0')
                                                 : static_cast<char32_t>(ascii_lower(c) - 'a' + 10);
        // For "&#x41;" value goes from 4 to 4 * 16 + 1 = 65, which is 'A', and the length is 6.
        value = value * (hex ? 16 : 10) + digit;
        ++pos;
    }
    if (pos == digits_start || pos >= text.size() || text[pos] != ';') {
        return std::nullopt;
    }
    buffer.clear();
    append_utf8(buffer, value == 0 ? 0xFFFD : value);
    return CharacterReference{static_cast<std::uint32_t>(pos + 1), buffer};
}

}  // namespace

std::optional<CharacterReference> read_character_reference(std::string_view text,
                                                           std::string& buffer) {
    if (text.size() < 3 || text[0] != '&') {
        return std::nullopt;
    }
    if (text[1] == '#') {
        return numeric_reference(text, buffer);
    }
    std::size_t pos = 1;
    while (pos < text.size() && pos <= kLongestName && is_ascii_alphanumeric(text[pos])) {
        ++pos;
    }
    if (pos == 1 || pos >= text.size() || text[pos] != ';') {
        return std::nullopt;
    }
    // For "&amp;" pos stops at 4, so the name is the 3 characters "amp" and the length is 5.
    const auto value = named_reference(text.substr(1, pos - 1));
    if (!value) {
        return std::nullopt;
    }
    return CharacterReference{static_cast<std::uint32_t>(pos + 1), *value};
}

}  // namespace tovra::platform::commonmark::detail
