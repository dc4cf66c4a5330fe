/*
 * Jumps from one "#" to the next and records a tag where three checks pass in turn: the mark is
 * visible, the character before it allows a tag, and the name read after it is well formed. Names
 * stay views into the text until they are accepted, so rejected candidates copy nothing.
 */
#include "memory/markdown/detail/dialect/tags.hpp"

#include "memory/records/reserve_records.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail::dialect {

namespace unicode = platform::text;

namespace {

// Decodes the whole character before the mark, so a multi-byte letter blocks a tag just as an
// ASCII one does. Refusing "#" here means "##a" gives no tag at either mark.
bool may_precede_tag(std::string_view text, std::size_t at) {
    if (at == 0) {
        return true;
    }
    const char32_t c =
        unicode::decode_code_point(text, unicode::previous_code_point_start(text, at)).value;
    switch (c) {
        case U'#':
        case U'-':
        case U'/':
        case U'\\':
        case U'_':
            return false;
        default:
            return !unicode::is_alphanumeric(c);
    }
}

// The name that follows the "#" at `hash`, and whether it holds anything but digits and "/".
struct TagBody {
    std::string_view name;
    bool has_non_numeric = false;
};

TagBody read_body(std::string_view text, std::size_t hash) {
    TagBody body;
    std::size_t end = hash + 1;
    while (end < text.size()) {
        const unicode::DecodedCodePoint character = unicode::decode_code_point(text, end);
        const char32_t c = character.value;
        const bool separator = c == U'-' || c == U'/' || c == U'_';
        if (!separator && !unicode::is_alphanumeric(c)) {
            break;
        }
        // "-" and "_" count as non-numeric but "/" does not: "#2024-01" is a tag, "#2024/01" is
        // not.
        body.has_non_numeric = body.has_non_numeric || (c != U'/' && !unicode::is_numeric(c));
        end += character.length;
    }
    body.name = text.substr(hash + 1, end - hash - 1);
    return body;
}

// The non-numeric test must stay first: it can only hold for a name with at least one character,
// which front() and back() require.
bool is_tag_name(const TagBody& body) {
    const std::string_view name = body.name;
    return body.has_non_numeric && name.front() != '/' && name.back() != '/' &&
           name.find("//") == std::string_view::npos;
}

}  // namespace

std::vector<MarkdownTag> extract_tags(std::string_view text, const LineIndex& index,
                                      const Mask& mask) {
    std::vector<MarkdownTag> tags;
    // Resuming one byte on skips no candidate, as a name never contains "#". In "#a#b" the second
    // mark is reached but refused, because "a" precedes it.
    for (std::size_t at = text.find('#'); at != std::string_view::npos;
         at = text.find('#', at + 1)) {
        if (mask.hidden(at) || !may_precede_tag(text, at)) {
            continue;
        }
        const TagBody body = read_body(text, at);
        if (!is_tag_name(body)) {
            continue;
        }
        MarkdownTag tag;
        tag.name = std::string(body.name);
        tag.raw_source = "#" + tag.name;
        tag.ordinal = tags.size() + 1;
        // The range includes the "#": in "x #ab" the mark is at 2 and the range is [2, 5).
        tag.range = index.source_range(at, at + 1 + body.name.size());
        tag.source_line = tag.range.start_line;
        records::room_for_one_more(tags);
        tags.push_back(std::move(tag));
    }
    return tags;
}

}  // namespace tovra::memory::markdown::detail::dialect
