// Links, images and footnote references: brackets are pushed as they open and matched when a
// `]` closes them.

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/inline_parser.hpp"
#include "platform/commonmark/detail/link_syntax.hpp"

namespace tovra::platform::commonmark::detail {

// Gives the `[` or `![` a text node of its own and pushes a Bracket that points to it, so that
// make_link can later turn that same node into the opening of a link or image.
void InlineParser::open_bracket(std::uint32_t& pos, bool image) {
    flush_text(pos);
    const std::uint32_t length = image ? 2 : 1;
    if (!brackets_.empty()) {
        // The enclosing bracket learns that another one opened inside it, which rules it out as a
        // shortcut label and as a footnote reference.
        brackets_.back().bracket_after = true;
    }
    add(InlineKind::text, pos, pos + length).raw = true;
    Bracket& bracket = brackets_.emplace_back();
    bracket.node = tail_;
    // The position of the `[` itself, also for an image, where it is one past the `!`.
    bracket.position = pos + length - 1;
    bracket.delimiter_bottom = delimiter_top_;
    // Compared with links_formed_ when the bracket closes. In `[a [b](u) c](v)` the inner link
    // raises the count from 0 to 1, so the outer bracket, which noted 0, is dropped and its `]`
    // stays literal.
    bracket.links_before = links_formed_;
    bracket.image = image;
    pos += length;
    text_start_ = pos;
}

void InlineParser::close_bracket(std::uint32_t& pos) {
    // Text before the ']' is flushed only when a link forms; a literal ']' joins the text run.
    const auto literal = [&] { ++pos; };
    if (brackets_.empty()) {
        literal();
        return;
    }
    const Bracket opener = brackets_.back();
    if (!opener.image && opener.links_before != links_formed_) {
        // A link formed inside: links may not contain links.
        brackets_.pop_back();
        literal();
        return;
    }
    // Tried before the link forms, so `[^a](b)` with a known footnote `a` is a reference followed
    // by the text `(b)`.
    if (footnote_reference(pos)) {
        ++pos;
        // Moving text_start_ past the `]` also discards the part of the label that was never
        // flushed as text.
        text_start_ = pos;
        return;
    }
    const std::uint32_t after = pos + 1;
    if (after < text_.size() && text_[after] == '(') {
        InlineLink link;
        // A failed attempt leaves pos alone and falls through to the reference forms: in `[a](b
        // c)` the `[a]` may still resolve as a shortcut.
        if (inline_link(after, link)) {
            const std::string_view title = link.title ? decoded(*link.title) : std::string_view();
            flush_text(pos);
            make_link(LinkType::inline_link, decoded(link.destination), title, link.end);
            pos = link.end;
            return;
        }
    }
    if (!definitions_.has_links()) {
        // No reference can resolve: the labels need no reading.
        brackets_.pop_back();
        literal();
        return;
    }
    // Reference forms: [text][label], [text][] and [text].
    LinkType type = LinkType::shortcut;
    std::uint32_t end = after;
    std::string_view label;
    // A full label that follows is the only one tried. In `[foo][bar]` with only `foo` defined,
    // the first bracket pair stays literal.
    const auto full = scan_link_label(text_, after);
    if (full) {
        type = LinkType::reference;
        end = full->end;
        label = text_.substr(full->content.start, full->content.end - full->content.start);
    } else {
        if (after + 1 < text_.size() && text_[after] == '[' && text_[after + 1] == ']') {
            type = LinkType::collapsed;
            end = after + 2;
        }
        if (shortcut_label_valid(opener, pos)) {
            label = text_.substr(opener.position + 1, pos - opener.position - 1);
        }
    }
    if (!label.empty()) {
        if (const LinkDefinition* definition = expand_reference(label)) {
            flush_text(pos);
            make_link(type, definition->destination, definition->title, end);
            pos = end;
            return;
        }
    }
    brackets_.pop_back();
    literal();
}

// Charges the bytes of the destination and title to a budget that lasts as long as the parser, so
// that many short references to one long definition cannot expand without limit. With 100 bytes
// left and a definition of 40, two references resolve; the third finds 20 left, fails and sets the
// budget to 0.
const LinkDefinition* InlineParser::expand_reference(std::string_view label) {
    const LinkDefinition* definition = definitions_.find_link(label);
    if (definition == nullptr) {
        return nullptr;
    }
    const std::uint64_t size = definition->destination.size() + definition->title.size();
    if (size > reference_bytes_left_) {
        reference_bytes_left_ = 0;
        return nullptr;
    }
    reference_bytes_left_ -= size;
    return definition;
}

bool InlineParser::shortcut_label_valid(const Bracket& opener, std::uint32_t close) const {
    if (opener.bracket_after) {
        return false;
    }
    const auto label = scan_link_label(text_, opener.position);
    // The label read from the `[` must end at this very `]`; otherwise it would cover a different
    // stretch of text.
    return label && label->end == close + 1;
}

// `paren` is the position of the `(`. On failure `link` may be partly filled and must not be used.
bool InlineParser::inline_link(std::uint32_t paren, InlineLink& link) {
    std::uint32_t pos = skip_spaces_and_one_line_ending(text_, paren + 1);
    if (pos < text_.size() && text_[pos] == ')') {
        link.end = pos + 1;
        link.destination = {pos, pos};
        return true;
    }
    const auto destination = scan_link_destination(text_, pos);
    if (!destination) {
        return false;
    }
    link.destination = destination->content;
    pos = skip_spaces_and_one_line_ending(text_, destination->end);
    // A title counts only when whitespace separates it from the destination; without any, the next
    // byte has to be the `)`.
    if (pos > destination->end && pos < text_.size()) {
        const char quote = text_[pos];
        if (quote == '"' || quote == '\'' || quote == '(') {
            std::uint32_t& no_end_after = no_title_end_after_[quote == '"'    ? 0
                                                              : quote == '\'' ? 1
                                                                              : 2];
            // A title with this kind of quote was found unclosed at or before this position, so
            // one opened here has no end either. Each kind has its own slot.
            if (pos >= no_end_after) {
                return false;
            }
            bool unclosed = false;
            const auto title = scan_link_title(text_, pos, &unclosed);
            if (!title) {
                // Only a title that ran out of text is remembered; one refused for another reason
                // tells nothing about later positions.
                if (unclosed) {
                    no_end_after = pos;
                }
                return false;
            }
            link.title = title->content;
            pos = skip_spaces_and_one_line_ending(text_, title->end);
        }
    }
    if (pos >= text_.size() || text_[pos] != ')') {
        return false;
    }
    link.end = pos + 1;
    return true;
}

bool InlineParser::footnote_reference(std::uint32_t close) {
    const Bracket& opener = brackets_.back();
    // Skips the `[^`. For `[]` with the `[` at 5, label_start is 7 and lies beyond the `]` at 6;
    // for `[^]` the two are equal. Both are refused.
    const std::uint32_t label_start = opener.position + 2;
    if (!options_.footnotes || opener.bracket_after || label_start > close ||
        text_[opener.position + 1] != '^' || label_start == close) {
        return false;
    }
    const std::string_view label = text_.substr(label_start, close - label_start);
    if (contains_line_ending(label) || !definitions_.has_footnote(label)) {
        return false;
    }
    // The reference replaces everything since the '['; an image opener keeps its '!'.
    while (delimiter_top_ > opener.delimiter_bottom) {
        remove_delimiter(delimiter_top_);
    }
    const std::uint32_t node = opener.node;
    // Unlinks from the tail backwards until the opener's node is last, which removes whatever was
    // added inside the brackets.
    while (tail_ != node) {
        unlink(tail_);
    }
    if (opener.image) {
        // Shortens `![` to the `!`, which stays as text.
        nodes_[node].end -= 1;
    } else {
        unlink(node);
    }
    const std::uint32_t value = add_value(stable(label_start, close));
    add(InlineKind::footnote_reference, opener.position, close + 1).value = value;
    brackets_.pop_back();
    return true;
}

// Expects the caller to have flushed the text before the `]`, since the closing node is added at
// the tail. The opener must still be on top of the stack.
void InlineParser::make_link(LinkType type, std::string_view destination, std::string_view title,
                             std::uint32_t end) {
    const Bracket opener = brackets_.back();
    const Container container = opener.image ? Container::image : Container::link;
    const std::uint32_t value = add_value(destination);
    // The title takes the slot right after the destination, also when it is empty, so one index
    // leads to both.
    add_value(title);
    InlineNode& open = nodes_[opener.node];
    open.kind = InlineKind::open;
    open.raw = false;
    open.container = container;
    open.link_type = type;
    open.end = end;
    open.value = value;
    // Adding a node can move the others in memory, so `open` is not used after this call.
    InlineNode& close = add(InlineKind::close, open.start, end);
    close.container = container;
    close.link_type = type;
    close.value = value;
    // Settles the delimiter runs inside the link now, down to the opener's mark, so none of them
    // can pair with a run outside it. In `*a [b*](u)` the second `*` does not close the first.
    process_emphasis(opener.delimiter_bottom);
    brackets_.pop_back();
    // Images are not counted, which lets `[![a](b)](c)` form a link around an image.
    if (!opener.image) {
        ++links_formed_;
    }
    text_start_ = end;
}

}  // namespace tovra::platform::commonmark::detail
