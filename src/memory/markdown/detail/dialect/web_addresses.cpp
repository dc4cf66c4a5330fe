#include "memory/markdown/detail/dialect/web_addresses.hpp"

#include <algorithm>

#include "memory/records/reserve_records.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::markdown::detail::dialect {

namespace unicode = platform::text;

namespace {

constexpr std::size_t kNoPosition = std::string_view::npos;

bool ends_address(char32_t c) {
    switch (c) {
        case U'"':
        case U'\'':
        case U')':
        case U'<':
        case U'>':
        case U']':
        case U'}':
            return true;
        default:
            return unicode::is_white_space(c);
    }
}

bool is_trailing_punctuation(char c) {
    return c == '.' || c == ',' || c == '!' || c == ':' || c == ';' || c == '?';
}

bool may_precede_address(std::string_view text, std::size_t at) {
    if (at == 0) {
        return true;
    }
    const char32_t c =
        unicode::decode_code_point(text, unicode::previous_code_point_start(text, at)).value;
    return !(c == U'-' || c == U'/' || c == U'_' || unicode::is_alphanumeric(c));
}

// Addresses that start inside one another share their end. Both searches below start at
// ascending positions and remember their last answer, which holds for every start up to it, so
// every byte is read a bounded number of times.
class AddressEnds {
  public:
    AddressEnds(std::string_view text, const Mask& mask) : text_(text), mask_(mask) {}

    // End of the address that starts at `start`, trailing punctuation removed.
    std::size_t end_from(std::size_t start) {
        if (terminator_ == kNoPosition || start > terminator_) {
            terminator_ = start;
            while (terminator_ < text_.size()) {
                const unicode::DecodedCodePoint character =
                    unicode::decode_code_point(text_, terminator_);
                if (ends_address(character.value)) {
                    break;
                }
                terminator_ += character.length;
            }
            end_ = terminator_;
            while (end_ > start && is_trailing_punctuation(text_[end_ - 1])) {
                --end_;
            }
        }
        return end_;
    }

    // True when a byte of [start, end) is hidden.
    bool touches_hidden(std::size_t start, std::size_t end) {
        if (next_hidden_ == kNoPosition || start > next_hidden_) {
            next_hidden_ = start;
            while (next_hidden_ < text_.size() && !mask_.hidden(next_hidden_)) {
                ++next_hidden_;
            }
        }
        return next_hidden_ < end;
    }

  private:
    std::string_view text_;
    const Mask& mask_;
    std::size_t terminator_ = kNoPosition;
    std::size_t end_ = 0;
    std::size_t next_hidden_ = kNoPosition;
};

// Every address copies its text, and an address can start inside another one, so a long line
// of "http://a=http://a=..." would make the copies grow with the square of its length. Addresses
// that start inside an earlier one may copy at most as many bytes, in all, as the text holds;
// beyond that they are not recorded. Real documents never come near the limit.
class NestingBudget {
  public:
    explicit NestingBudget(std::size_t text_length) : remaining_(text_length) {}

    bool admits(std::size_t start, std::size_t end) {
        const bool nested = start < covered_to_;
        covered_to_ = std::max(covered_to_, end);
        if (!nested) {
            return true;
        }
        if (end - start > remaining_) {
            return false;
        }
        remaining_ -= end - start;
        return true;
    }

  private:
    std::size_t covered_to_ = 0;
    std::size_t remaining_;
};

MarkdownLink address_link(std::string_view address, const SourceRange& range) {
    MarkdownLink link;
    link.target = std::string(address);
    link.display_text = link.target;
    link.raw_source = link.target;
    link.range = range;
    link.source_line = range.start_line;
    link.syntax_kind = LinkSyntaxKind::external_url;
    return link;
}

}  // namespace

std::vector<MarkdownLink> extract_web_addresses(std::string_view text, const LineIndex& index,
                                                const Mask& mask) {
    std::vector<MarkdownLink> links;
    AddressEnds ends(text, mask);
    NestingBudget nesting(text.size());
    // Every address starts with the ASCII byte "h", which is always a character of its own.
    for (std::size_t at = text.find('h'); at != kNoPosition; at = text.find('h', at + 1)) {
        const std::string_view rest = text.substr(at);
        if (mask.hidden(at) || !(rest.starts_with("https://") || rest.starts_with("http://")) ||
            !may_precede_address(text, at)) {
            continue;
        }
        const std::size_t end = ends.end_from(at);
        if (!ends.touches_hidden(at, end) && nesting.admits(at, end)) {
            records::room_for_one_more(links);
            links.push_back(address_link(text.substr(at, end - at), index.source_range(at, end)));
        }
    }
    return links;
}

}  // namespace tovra::memory::markdown::detail::dialect
