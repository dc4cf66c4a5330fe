// Emphasis, strong emphasis and strikethrough: delimiter runs are recorded as they are read
// and matched, innermost first, when a link closes and at the end of the content.

#include <algorithm>
#include <array>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/inline_parser.hpp"
#include "platform/commonmark/detail/unicode.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

struct Flanking {
    bool can_open = false;
    bool can_close = false;
};

// What the flanking rules ask of the character next to a delimiter run.
struct Neighbour {
    bool space = false;
    bool punctuation = false;
};

// Indexed only with values below 0x80, which the callers check first. Line tabulation is not a
// space here, so is_ascii_whitespace cannot replace this test.
constexpr std::array<Neighbour, 128> kAsciiNeighbours = [] {
    std::array<Neighbour, 128> table{};
    for (int c = 0; c < 128; ++c) {
        table[c].space = c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
        table[c].punctuation = is_ascii_punctuation(static_cast<char>(c));
    }
    return table;
}();

Neighbour neighbour(char32_t c) {
    return c < 0x80 ? kAsciiNeighbours[c]
                    : Neighbour{is_unicode_whitespace(c), is_unicode_punctuation(c)};
}

// The character ending just before `pos` / starting at `pos`; the edges of the text are
// whitespace.
Neighbour neighbour_before(std::string_view text, std::uint32_t pos) {
    if (pos == 0) {
        return {true, false};
    }
    const auto byte = static_cast<unsigned char>(text[pos - 1]);
    return byte < 0x80 ? kAsciiNeighbours[byte] : neighbour(code_point_before(text, pos));
}

Neighbour neighbour_at(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size()) {
        return {true, false};
    }
    const auto byte = static_cast<unsigned char>(text[pos]);
    return byte < 0x80 ? kAsciiNeighbours[byte] : neighbour(code_point_at(text, pos));
}

Flanking flanking(std::string_view text, std::uint32_t start, std::uint32_t end, char c) {
    const Neighbour before = neighbour_before(text, start);
    const Neighbour after = neighbour_at(text, end);
    const bool space_before = before.space;
    const bool space_after = after.space;
    const bool punctuation_before = before.punctuation;
    const bool punctuation_after = after.punctuation;
    // When punctuation follows the run, a space or punctuation must also come before it. In a*"b
    // the star has a letter before and a quote after, so left is false.
    const bool left = !space_after && (!punctuation_after || space_before || punctuation_before);
    const bool right = !space_before && (!punctuation_before || space_after || punctuation_after);
    // In a*b both sides hold, so the star can open and close. The underscore in a_b has the same
    // sides but no punctuation around it, so it can do neither.
    if (c == '*') {
        return {left, right};
    }
    if (c == '~' && end - start == 2) {
        // Double tildes ignore punctuation: only whitespace decides.
        return {!space_after, !space_before};
    }
    // '_' and a single '~' may not open or close inside a word.
    return {left && (!right || punctuation_before), right && (!left || punctuation_after)};
}

// Index of a closer's kind among the lower bounds of process_emphasis.
int bound_index(char c, bool can_open, std::uint32_t length) {
    if (c == '~') {
        // Recorded tilde runs have length 1 or 2, since delimiter_run drops longer ones, so they
        // take slots 13 and 14, the last of the 15.
        return 12 + static_cast<int>(length);
    }
    // The slot holds just what the multiple of 3 rule asks of a closer. An underscore run of 4
    // that can also open gets 6 + 3 + 1 = 10.
    return (c == '*' ? 0 : 6) + (can_open ? 3 : 0) + static_cast<int>(length % 3);
}

}  // namespace

void InlineParser::delimiter_run(std::uint32_t& pos) {
    const char c = text_[pos];
    std::uint32_t end = pos;
    while (end < text_.size() && text_[end] == c) {
        ++end;
    }
    // Three or more tildes get neither side and so stay plain text.
    const Flanking sides = c == '~' && end - pos > 2 ? Flanking{} : flanking(text_, pos, end, c);
    if (!sides.can_open && !sides.can_close) {
        // text_start_ is left alone, so the run stays part of the text still waiting to be
        // flushed.
        pos = end;
        return;
    }
    flush_text(pos);
    add(InlineKind::text, pos, end).raw = true;
    // The delimiter is filled where it lies, last in the list.
    const auto index = static_cast<std::uint32_t>(delimiters_.size());
    Delimiter& delimiter = delimiters_.emplace_back();
    // tail_ is read as the node just added for the run, so no other node may be added in between.
    delimiter.node = tail_;
    delimiter.character = c;
    delimiter.original_length = end - pos;
    delimiter.length = end - pos;
    delimiter.can_open = sides.can_open;
    delimiter.can_close = sides.can_close;
    delimiter.previous = delimiter_top_;
    // With an empty list the top is 0, and this sets the next of entry 0, where process_emphasis
    // starts when bottom is 0.
    delimiters_[delimiter_top_].next = index;
    delimiter_top_ = index;
    pos = end;
    text_start_ = end;
}

// Takes the entry out of the list but keeps its slot, so other indices stay valid. A next of 0
// marks the end of the list, and then the top moves back.
void InlineParser::remove_delimiter(std::uint32_t index) {
    const Delimiter& delimiter = delimiters_[index];
    delimiters_[delimiter.previous].next = delimiter.next;
    if (delimiter.next != 0) {
        delimiters_[delimiter.next].previous = delimiter.previous;
    } else {
        delimiter_top_ = delimiter.previous;
    }
}

// Walks back from the closer, so the nearest fitting opener wins. Indices can be compared as
// positions because runs are appended in reading order. A result of 0 means none, as a match
// always lies above bottom.
std::uint32_t InlineParser::find_opener(std::uint32_t closer, std::uint32_t bottom,
                                        std::uint32_t openers_bottom) const {
    const Delimiter& close = delimiters_[closer];
    for (std::uint32_t index = close.previous; index > bottom && index > openers_bottom;
         index = delimiters_[index].previous) {
        const Delimiter& open = delimiters_[index];
        if (open.character != close.character || !open.can_open) {
            continue;
        }
        if (close.character == '~') {
            if (open.length == close.length) {
                return index;
            }
            continue;
        }
        // The "multiple of 3" rule: a delimiter that can both open and close does not pair
        // with one whose lengths add up to a multiple of 3, unless both lengths are.
        const std::uint32_t sum = open.original_length + close.original_length;
        // In *foo**bar* the middle run can open and close, and with the first star gives 1 + 2 =
        // 3, so it is blocked. The last star is blocked from the middle run too, then pairs with
        // the first, where the sum is 2.
        const bool blocked = (open.can_close || close.can_open) && sum % 3 == 0 &&
                             !(open.original_length % 3 == 0 && close.original_length % 3 == 0);
        if (!blocked) {
            return index;
        }
    }
    return 0;
}

void InlineParser::match_delimiters(std::uint32_t opener, std::uint32_t closer) {
    Delimiter& open = delimiters_[opener];
    Delimiter& close = delimiters_[closer];
    std::uint32_t used = 1;
    Container container = Container::emphasis;
    if (close.character == '~') {
        // find_opener pairs only tildes of equal length, so both runs are used up whole.
        used = close.length;
        container = Container::strikethrough;
    } else if (open.length >= 2 && close.length >= 2) {
        used = 2;
        container = Container::strong;
    }
    open.length -= used;
    close.length -= used;
    // Characters are taken from the inner edges of both runs. For **a** the nodes are [0, 2) and
    // [3, 5), so start becomes 0 and end 5, a range that includes the markers.
    const std::uint32_t start = nodes_[open.node].end -= used;
    const std::uint32_t end = nodes_[close.node].start += used;
    // Inserting right beside the runs keeps the nesting: in ***a*** the strong pair goes in first,
    // and the emphasis pair then lands outside it.
    InlineNode& element_open = insert_after(open.node);
    element_open.kind = InlineKind::open;
    element_open.container = container;
    element_open.start = start;
    element_open.end = end;
    InlineNode& element_close = insert_before(close.node);
    element_close.kind = InlineKind::close;
    element_close.container = container;
    element_close.start = start;
    element_close.end = end;

    // Delimiters between the pair can no longer match anything.
    for (std::uint32_t between = delimiters_[closer].previous; between != opener;) {
        const std::uint32_t previous = delimiters_[between].previous;
        remove_delimiter(between);
        between = previous;
    }
    // An emptied closer is left to process_emphasis, which still has to read its next.
    if (delimiters_[opener].length == 0) {
        unlink(delimiters_[opener].node);
        remove_delimiter(opener);
    }
}

void InlineParser::process_emphasis(std::uint32_t bottom) {
    if (delimiter_top_ <= bottom) {
        return;
    }
    std::uint32_t openers_bottom[15];
    std::fill(std::begin(openers_bottom), std::end(openers_bottom), bottom);
    std::uint32_t closer = delimiters_[bottom].next;
    while (closer != 0) {
        const Delimiter& close = delimiters_[closer];
        if (!close.can_close) {
            closer = close.next;
            continue;
        }
        const int bound = bound_index(close.character, close.can_open, close.original_length);
        const std::uint32_t opener = find_opener(closer, bottom, openers_bottom[bound]);
        if (opener == 0) {
            // A later closer in the same slot would be refused by the same openers, so its search
            // can stop here instead of walking those runs again.
            openers_bottom[bound] = close.previous;
            const std::uint32_t next = close.next;
            // A run that cannot open is of no more use, while one that can stays as a possible
            // opener for later closers.
            if (!close.can_open) {
                remove_delimiter(closer);
            }
            closer = next;
            continue;
        }
        match_delimiters(opener, closer);
        // A closer with characters left is tried again against the remaining openers. Each match
        // uses at least one character, so the loop ends.
        if (delimiters_[closer].length == 0) {
            const std::uint32_t next = delimiters_[closer].next;
            unlink(delimiters_[closer].node);
            remove_delimiter(closer);
            closer = next;
        }
    }
    // Leftover runs only leave the delimiter list; their nodes stay as text.
    while (delimiter_top_ > bottom) {
        remove_delimiter(delimiter_top_);
    }
}

}  // namespace tovra::platform::commonmark::detail
