/*
 * Decides which blocks the current line opens once the open blocks it continues are known, and
 * puts them in the tree. try_starts loops: each pass looks at the first non-space character, picks
 * the start functions that could apply, and goes on behind the marker as long as a container was
 * opened. The start functions share the line cursor, the stack of open blocks and the tree, and
 * pass the innermost block on through `container`. A leaf result leaves the rest of the line to be
 * added as content, while line_done means nothing is left of it.
 */
#include "platform/commonmark/detail/block_parser.hpp"

#include <algorithm>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/html_syntax.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// Matches a whole line rest such as "[!NOTE]", in any letter case, against the alert kinds. Blanks
// after the tag are ignored, but a blank before it or text behind it makes the line ordinary quote
// content.
std::optional<AlertKind> alert_tag(std::string_view rest) {
    std::size_t end = rest.size();
    while (end > 0 && is_space_or_tab(rest[end - 1])) {
        --end;
    }
    rest = rest.substr(0, end);
    if (rest.size() < 4 || !rest.starts_with("[!") || rest.back() != ']') {
        return std::nullopt;
    }
    // Drops the two opening bytes and the closing bracket: "[!tip]" has 6 bytes, so 3 bytes from
    // position 2 give "tip".
    const std::string_view name = rest.substr(2, rest.size() - 3);
    constexpr std::pair<std::string_view, AlertKind> kKinds[] = {
        {"note", AlertKind::note},           {"tip", AlertKind::tip},
        {"important", AlertKind::important}, {"warning", AlertKind::warning},
        {"caution", AlertKind::caution},
    };
    for (const auto& [word, kind] : kKinds) {
        if (equals_ignoring_case(name, word)) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace

// Opens as many nested blocks as the line has markers for. With "> - a" the first pass opens the
// quote, the second the list and item, and the third finds no start at "a" and returns container.
// `container` is then the item, or the unchanged input block when nothing opened.
BlockParser::Start BlockParser::try_starts(std::uint32_t& container) {
    Start result = Start::none;
    while (true) {
        find_next_nonspace();
        // A line indented far enough for code is never checked for markers, so a '#' or '-' there
        // stays code or paragraph text.
        const Start next = indented_ ? start_indented_code(container) : start_by_marker(container);
        if (next == Start::none) {
            // What remains is text, so its leading blanks are skipped before the caller takes
            // over. This must not happen for a leaf result, whose blanks belong to the content.
            advance_next_nonspace();
            return result;
        }
        if (next != Start::container) {
            return next;
        }
        result = Start::container;
    }
}

BlockParser::Start BlockParser::start_by_marker(std::uint32_t& container) {
    // The starts a line's first non-space may open, in order of precedence.
    Start result = Start::none;
    const char c = peek(next_nonspace_);
    switch (c) {
        case '>':
            return start_block_quote(container);
        case '#':
            return start_atx_heading(container);
        case '`':
        case '~':
            return start_fenced_code(container);
        case '<':
            return start_html_block(container);
        case '|':
            return start_table(container);
        case ':':
            // A delimiter row may begin with ':' as well, so the table is tried first; otherwise a
            // row like ":--|--" under its header would be taken for a definition.
            result = start_table(container);
            return result != Start::none ? result : start_definition(container);
        case '=':
            return start_setext_heading(container);
        case '-':
            // A delimiter row, a setext underline and a thematic break are made of nothing else
            // than these; a list item's line seldom is.
            if (holds_only_rule_bytes(next_nonspace_)) {
                // The order settles what a row of dashes means. Below a paragraph, "---" is an
                // underline before it can be a thematic break, and "- - -" is a thematic break
                // before it can be a list item.
                result = start_table(container);
                if (result == Start::none) {
                    result = start_setext_heading(container);
                }
                if (result == Start::none) {
                    result = start_thematic_break(container);
                }
            }
            return result != Start::none ? result : start_list_item(container);
        case '*':
        case '_':
            // "* * *" is a break, not three nested items, hence the break goes first. For '_' the
            // list attempt simply yields none, as it is no list marker.
            result = start_thematic_break(container);
            return result != Start::none ? result : start_list_item(container);
        case '+':
            return start_list_item(container);
        case '[':
            return start_footnote_definition(container);
        default:
            return is_ascii_digit(c) ? start_list_item(container) : Start::none;
    }
}

// Opens a quote unless the nesting limit is reached, in which case the '>' stays text.
BlockParser::Start BlockParser::start_block_quote(std::uint32_t& container) {
    if (indented_ || peek(next_nonspace_) != '>' || !can_nest(1)) {
        return Start::none;
    }
    const std::uint32_t start = next_nonspace_;
    advance_next_nonspace();
    advance_offset(1, false);
    if (is_space_or_tab(peek(offset_))) {
        // At most one column after '>' belongs to the marker. It is counted in columns because a
        // tab may be wider: after a '>' in column 0 the tab reaches from column 1 to 4, so two
        // columns remain as indentation of the content.
        advance_offset(1, true);
    }
    container = add_child(BlockKind::block_quote, start);
    if (options_.alerts) {
        if (const auto alert = alert_tag(rest_of_line(offset_))) {
            // The tag line is consumed; an empty paragraph stays open so that the next line
            // may continue it lazily, as if the tag were its first line.
            tree_[container].alert = *alert;
            container = add_child(BlockKind::paragraph, line_full_end());
            return Start::line_done;
        }
    }
    return Start::container;
}

// Needs one to six '#' followed by a blank or the end of the line, so "#tag" and seven '#' stay
// text. The heading is complete with this line and is therefore finalized and taken off the stack
// at once.
BlockParser::Start BlockParser::start_atx_heading(std::uint32_t& container) {
    if (indented_ || peek(next_nonspace_) != '#') {
        return Start::none;
    }
    std::uint32_t after = next_nonspace_;
    while (after < line_end_ && text_[after] == '#') {
        ++after;
    }
    const std::uint32_t level = after - next_nonspace_;
    if (level > 6 || (after < line_end_ && !is_space_or_tab(text_[after]))) {
        return Start::none;
    }
    container = add_child(BlockKind::heading, next_nonspace_);
    tree_[container].level = static_cast<std::uint8_t>(level);
    while (after < line_end_ && is_space_or_tab(text_[after])) {
        ++after;
    }
    set_atx_content(container, after, line_end_);
    finalize(container);
    open_.pop_back();
    return Start::line_done;
}

// Opens a code block at three or more equal fence characters. The block stays open, and the
// character, length and indent of the fence are stored because the lines that follow have to be
// judged against them: in CommonMark the closing fence uses the same character and is at least as
// long.
BlockParser::Start BlockParser::start_fenced_code(std::uint32_t& container) {
    const char fence = peek(next_nonspace_);
    if (indented_ || (fence != '`' && fence != '~')) {
        return Start::none;
    }
    std::uint32_t after = next_nonspace_;
    while (after < line_end_ && text_[after] == fence) {
        ++after;
    }
    const std::uint32_t length = after - next_nonspace_;
    if (length < 3) {
        return Start::none;
    }
    // A backtick later in the line means inline code, as in "```a```", so no block opens. Tildes
    // have no such restriction.
    if (fence == '`' && rest_of_line(after).find('`') != std::string_view::npos) {
        return Start::none;
    }
    container = add_child(BlockKind::code_block, next_nonspace_);
    Block& block = tree_[container];
    block.fenced = true;
    block.marker = fence;
    block.fence_length = length;
    block.content_indent = indent_;
    while (after < line_end_ && is_space_or_tab(text_[after])) {
        ++after;
    }
    // The info string is kept as a range of the text with blanks trimmed at both ends; the range
    // is empty when nothing follows the fence.
    block.detail_start = after;
    block.detail_end = trim_end(after, line_end_);
    return Start::line_done;
}

BlockParser::Start BlockParser::start_html_block(std::uint32_t& container) {
    if (indented_ || peek(next_nonspace_) != '<') {
        return Start::none;
    }
    const BlockKind kind = tree_[container].kind;
    // The innermost open paragraph did not continue on this line but could still take it lazily,
    // so an HTML start here would interrupt that paragraph too.
    const bool maybe_lazy = !all_closed_ && !blank_ && tree_[tip()].kind == BlockKind::paragraph;
    const bool may_interrupt =
        kind != BlockKind::paragraph && kind != BlockKind::table && !maybe_lazy;
    // The flag is false wherever a paragraph or table would be interrupted, since in CommonMark
    // the last of the HTML start conditions, a lone complete tag, may not do that. Zero means no
    // condition applies.
    const int condition = html_block_start(rest_of_line(next_nonspace_), may_interrupt);
    if (condition == 0) {
        return Start::none;
    }
    // The block starts at the cursor, not at the '<', and the cursor stays put, so that leading
    // blanks remain part of the raw HTML.
    container = add_child(BlockKind::html_block, offset_);
    tree_[container].html_condition = static_cast<std::uint8_t>(condition);
    return Start::leaf;
}

// Turns the paragraph above into a heading in place when the line is only '=' or only '-' with
// optional blanks behind. The container must be the paragraph itself: an underline cannot reach
// one lazily across an unmatched quote or item.
BlockParser::Start BlockParser::start_setext_heading(std::uint32_t& container) {
    const char c = peek(next_nonspace_);
    if (indented_ || (c != '=' && c != '-') || tree_[container].kind != BlockKind::paragraph) {
        return Start::none;
    }
    std::uint32_t after = next_nonspace_;
    while (after < line_end_ && text_[after] == c) {
        ++after;
    }
    if (!is_blank(rest_of_line(after))) {
        return Start::none;
    }
    close_unmatched();
    // Link reference definitions at the paragraph's front are no heading text. If nothing else was
    // in it, there is no heading, and a row of dashes can still become a thematic break.
    extract_link_definitions(container);
    if (tree_[container].lines_begin == tree_[container].lines_end) {
        return Start::none;
    }
    // start_task_marker stores the task state on the paragraph, which is about to become a
    // heading, so the state goes to the item first.
    move_task_to_item(container);
    Block& heading = tree_[container];
    heading.kind = BlockKind::heading;
    heading.level = c == '=' ? 1 : 2;
    // The block's range includes the underline, but its lines do not, so the underline never shows
    // up as heading text.
    heading.end = line_full_end();
    Line& last = tree_.lines[heading.lines_end - 1];
    last.end = take_heading_attributes(container, last.start, trim_end(last.start, last.end));
    tree_[container].open = false;
    open_.pop_back();
    return Start::line_done;
}

// Takes three or more of one character with blanks anywhere between: "* * *" counts 3 and passes,
// "**" and "*-*" fail.
BlockParser::Start BlockParser::start_thematic_break(std::uint32_t& container) {
    const char c = peek(next_nonspace_);
    if (indented_ || (c != '*' && c != '-' && c != '_')) {
        return Start::none;
    }
    std::uint32_t count = 0;
    for (std::uint32_t i = next_nonspace_; i < line_end_; ++i) {
        if (text_[i] == c) {
            ++count;
        } else if (!is_space_or_tab(text_[i])) {
            return Start::none;
        }
    }
    if (count < 3) {
        return Start::none;
    }
    container = add_child(BlockKind::thematic_break, next_nonspace_);
    finalize(container);
    open_.pop_back();
    return Start::line_done;
}

// Returns the width from the marker's start to the content and leaves the cursor at the content.
// For "-   a" three blanks follow, giving 1 + 3 = 4. For a '-' with six blanks the count stops at
// 5, only one blank is taken, and the result is 2, which leaves five columns to open indented code
// inside the item.
std::uint32_t BlockParser::list_padding(std::uint32_t marker_length, bool space_required) {
    // The cursor is right after the marker. Content starts after 1 to 4 spaces; with 5 or more
    // (indented code) or none before the end of the line, after exactly one.
    const std::uint32_t spaces_column = column_;
    const std::uint32_t spaces_offset = offset_;
    // Without a required space, content may touch the marker, as in ":text", and the marker alone
    // is the padding.
    if (!space_required && !is_space_or_tab(peek(offset_)) && offset_ < line_end_) {
        return marker_length;
    }
    do {
        advance_offset(1, true);
    } while (column_ - spaces_column < 5 && is_space_or_tab(peek(offset_)));
    const std::uint32_t spaces = column_ - spaces_column;
    if (spaces >= 5 || spaces < 1 || offset_ >= line_end_) {
        // All three cursor parts are put back together, because the steps above may have stopped
        // inside a tab.
        column_ = spaces_column;
        offset_ = spaces_offset;
        partially_consumed_tab_ = false;
        if (is_space_or_tab(peek(offset_))) {
            advance_offset(1, true);
        }
        return marker_length + 1;
    }
    return marker_length + spaces;
}

// Opens an item, and a list around it unless the innermost block is already a list of the same
// kind. To interrupt a paragraph, an ordered item must be numbered 1 and the item must not be
// empty, so a wrapped line beginning with "14." stays text.
BlockParser::Start BlockParser::start_list_item(std::uint32_t& container) {
    if (indented_) {
        return Start::none;
    }
    const bool interrupting = tree_[container].kind == BlockKind::paragraph;
    const std::uint32_t start = next_nonspace_;
    const char c = peek(start);
    bool ordered = false;
    char marker = c;
    std::uint64_t number = 0;
    std::uint32_t length = 1;
    if (c == '*' || c == '+' || c == '-') {
        length = 1;
    } else if (is_ascii_digit(c)) {
        std::uint32_t end = start;
        // Reads up to ten digits although nine are the limit, so that a tenth is noticed and the
        // number is rejected rather than cut short.
        while (end < line_end_ && end - start < 10 && is_ascii_digit(text_[end])) {
            number = number * 10 + static_cast<std::uint64_t>(text_[end] - '0');
            ++end;
        }
        if (end - start > 9 || (peek(end) != '.' && peek(end) != ')') ||
            (interrupting && number != 1)) {
            return Start::none;
        }
        ordered = true;
        marker = text_[end];
        length = end - start + 1;
    } else {
        return Start::none;
    }
    const std::uint32_t after = start + length;
    if (after < line_end_ && !is_space_or_tab(text_[after])) {
        return Start::none;
    }
    // Room for two levels is required, one for the list and one for the item, even if the list
    // turns out to exist.
    if ((interrupting && is_blank(rest_of_line(after))) || !can_nest(2)) {
        return Start::none;
    }
    const std::uint32_t marker_offset = indent_;
    advance_next_nonspace();
    advance_offset(length, true);
    const std::uint32_t padding = list_padding(length, true);

    // Must come before the look at the innermost block: only when the unmatched items are closed
    // can a matching list be on top and receive a sibling item. A change from '-' to '+', or from
    // '.' to ')', begins a new list.
    close_unmatched();
    const Block& current = tree_[tip()];
    if (current.kind != BlockKind::list || current.ordered != ordered || current.marker != marker) {
        const std::uint32_t list = add_child(BlockKind::list, start);
        tree_[list].ordered = ordered;
        tree_[list].marker = marker;
        // Only the first item's number is kept, so a list of 3, 7, 8 starts at 3 and the later
        // numbers have no effect.
        tree_[list].list_start = number;
    }
    container = add_child(BlockKind::item, start);
    Block& item = tree_[container];
    item.ordered = ordered;
    item.marker = marker;
    // For "  10. x" the indent is 2 and the padding 3 + 1, so the content column is 6.
    item.content_indent = marker_offset + padding;
    return options_.task_lists ? start_task_marker(container) : Start::container;
}

// Looks for "[ ]", "[x]" or "[X]" followed by a blank or the line's end, directly at the item's
// content. If there is none, the item is an ordinary container and the cursor stays where further
// starts can be tried.
BlockParser::Start BlockParser::start_task_marker(std::uint32_t item) {
    find_next_nonspace();
    const std::uint32_t p = next_nonspace_;
    if (indented_ || p + 3 > line_end_ || text_[p] != '[' || text_[p + 2] != ']') {
        return Start::container;
    }
    const char mark = text_[p + 1];
    if ((mark != ' ' && mark != 'x' && mark != 'X') ||
        (p + 3 < line_end_ && !is_space_or_tab(text_[p + 3]))) {
        return Start::container;
    }
    const TaskState state = mark == ' ' ? TaskState::unchecked : TaskState::checked;
    advance_next_nonspace();
    advance_offset(3, false);
    find_next_nonspace();
    // With no text after the mark there is no paragraph to hold the state, so the item takes it
    // directly.
    if (blank_) {
        tree_[item].task = state;
        tree_[item].task_start = p;
        return Start::line_done;
    }
    // The rest of the line is the item's first paragraph; no block starts in it.
    const std::uint32_t paragraph = add_child(BlockKind::paragraph, p);
    tree_[paragraph].task = state;
    tree_[paragraph].task_start = p;
    advance_next_nonspace();
    add_paragraph_line(paragraph);
    return Start::line_done;
}

// Only four columns of the indent are consumed; deeper indentation stays in the code. The
// innermost open block is checked rather than `container`, because an indented line after a
// paragraph continues it, even lazily, and so never starts code.
BlockParser::Start BlockParser::start_indented_code(std::uint32_t& container) {
    const BlockKind innermost = tree_[tip()].kind;
    if (!indented_ || blank_ || innermost == BlockKind::paragraph ||
        innermost == BlockKind::table) {
        return Start::none;
    }
    const std::uint32_t start = offset_;
    advance_offset(4, true);
    container = add_child(BlockKind::code_block, start);
    return Start::leaf;
}

// Makes a table when this line is a delimiter row and the last line of the paragraph above can be
// its header. The checks up to the cell count change nothing in the tree; after them the header
// line is taken out of the paragraph.
BlockParser::Start BlockParser::start_table(std::uint32_t& container) {
    const char c = peek(next_nonspace_);
    if (!options_.tables || indented_ || (c != '|' && c != ':' && c != '-') ||
        tree_[container].kind != BlockKind::paragraph) {
        return Start::none;
    }
    const Block& paragraph = tree_[container];
    if (paragraph.lines_begin == paragraph.lines_end || paragraph.lazy_tail) {
        return Start::none;
    }
    if (!parse_delimiter_row(text_, next_nonspace_, line_end_, alignments_)) {
        return Start::none;
    }
    const Line header = tree_.lines[paragraph.lines_end - 1];
    const std::uint32_t header_end = trim_end(header.start, header.end);
    std::uint32_t backslashes = 0;
    while (backslashes < header_end - header.start && text_[header_end - 1 - backslashes] == '\\') {
        ++backslashes;
    }
    // An odd number of trailing backslashes leaves the last one unescaped, and such a line is no
    // header; two form an escaped backslash and are fine. If other paragraph lines come before the
    // header, it must begin with '|'.
    if (backslashes % 2 == 1 ||
        (paragraph.lines_end - paragraph.lines_begin > 1 && text_[header.start] != '|')) {
        return Start::none;
    }
    pieces_.clear();
    split_table_row(text_, header.start, header.end, cells_, pieces_);
    // Header and delimiter row must have the same number of cells, or both lines remain paragraph
    // text.
    if (cells_.size() != alignments_.size()) {
        return Start::none;
    }
    close_unmatched();
    extract_link_definitions(container);
    Block& rest = tree_[container];
    // Extracting definitions may have used up the header line as part of one, so the paragraph
    // must still end in that very line.
    if (rest.lines_begin == rest.lines_end ||
        tree_.lines[rest.lines_end - 1].start != header.start) {
        return Start::none;
    }
    // Earlier lines stay behind as a closed paragraph in front of the table. A paragraph that was
    // only the header is removed, after its task state has gone to the item.
    if (rest.lines_end - rest.lines_begin > 1) {
        --rest.lines_end;
        const Line& last = tree_.lines[rest.lines_end - 1];
        rest.end = last.end + last.ending;
        rest.open = false;
        open_.pop_back();
    } else {
        open_.pop_back();
        move_task_to_item(container);
        tree_.unlink(container);
    }
    container = add_child(BlockKind::table, header.start);
    Block& table = tree_[container];
    // Alignments of all tables share one array, and a table keeps its first index and its column
    // count. If two entries are there already, a three-column table gets 2 and 3.
    table.extra = static_cast<std::uint32_t>(tree_.alignments.size());
    table.columns = static_cast<std::uint32_t>(alignments_.size());
    tree_.alignments.insert(tree_.alignments.end(), alignments_.begin(), alignments_.end());
    // The head is added under the table without entering the stack of open blocks, since a single
    // line completes it; the table stays open for body rows.
    const std::uint32_t head = tree_.add(BlockKind::table_head, container, header.start);
    tree_[head].end = header.end + header.ending;
    tree_[head].open = false;
    add_table_cells(container, head, header.start, header.end);
    tree_[container].end = line_full_end();
    return Start::line_done;
}

// Opens a definition at "[^label]:". The label must close on the same line, hold something other
// than blanks, have at most 999 bytes and contain no unescaped '['.
BlockParser::Start BlockParser::start_footnote_definition(std::uint32_t& container) {
    const std::uint32_t start = next_nonspace_;
    if (!options_.footnotes || indented_ || !rest_of_line(start).starts_with("[^")) {
        return Start::none;
    }
    std::uint32_t close = start + 2;
    while (close < line_end_ && text_[close] != ']') {
        if (text_[close] == '[') {
            return Start::none;
        }
        // A backslash takes the next byte along, so "\]" does not end the label; as the last byte
        // of the line it moves on by one only.
        close += text_[close] == '\\' && close + 1 < line_end_ ? 2 : 1;
    }
    if (close + 1 >= line_end_ || text_[close] != ']' || text_[close + 1] != ':' ||
        close - start - 2 > 999 || is_blank(text_.substr(start + 2, close - start - 2)) ||
        !can_nest(1)) {
        return Start::none;
    }
    close_unmatched();
    if (tree_[tip()].kind == BlockKind::footnote_definition) {
        // Footnote definitions do not nest: this one becomes the next sibling, and the one
        // before ends with its content (or, when it has none, where this one starts).
        Block& previous = tree_[tip()];
        finalize(tip());
        // Set after finalize so that this end is the one that stands.
        previous.end = previous.last_child != kNone ? tree_[previous.last_child].end
                                                    : std::min(previous.end, start);
        open_.pop_back();
    }
    container = add_child(BlockKind::footnote_definition, start);
    tree_[container].detail_start = start + 2;
    tree_[container].detail_end = close;
    definitions_.add_footnote(normalize_label(text_.substr(start + 2, close - start - 2)));
    advance_next_nonspace();
    // Steps over the label and colon: in "[^a]: x" the bracket closes at 3, so 5 bytes are passed.
    // All blanks behind are skipped too, so a wide gap there does not open indented code.
    advance_offset(close + 2 - start, false);
    find_next_nonspace();
    advance_next_nonspace();
    return Start::container;
}

// Opens a definition at ':' if there is a term for it: the open paragraph above, a definition list
// that gets one more definition, or a closed paragraph that is the container's last child, which
// is the case after a blank line.
BlockParser::Start BlockParser::start_definition(std::uint32_t& container) {
    if (!options_.definition_lists || indented_ || peek(next_nonspace_) != ':' || !can_nest(2)) {
        return Start::none;
    }
    const Block& current = tree_[container];
    std::uint32_t title = kNone;
    std::uint32_t list = kNone;
    if (current.kind == BlockKind::paragraph) {
        title = container;
    } else if (current.kind == BlockKind::definition_list) {
        list = container;
    } else if (current.last_child != kNone &&
               tree_[current.last_child].kind == BlockKind::paragraph &&
               !tree_[current.last_child].open) {
        title = current.last_child;
    } else {
        return Start::none;
    }
    close_unmatched();
    if (title != kNone) {
        // Remembered because only an open title is on the stack of open blocks; popping for a
        // closed one would remove an unrelated block.
        const bool open = tree_[title].open;
        extract_link_definitions(title);
        if (tree_[title].lines_begin == tree_[title].lines_end) {
            return Start::none;
        }
        if (open) {
            tree_[title].open = false;
            open_.pop_back();
        }
        list = open_definition_list(title);
        // A blank line before the marker, whether after the term or after the previous definition,
        // makes the whole list loose.
        if (blank_line_between(tree_[title].end, next_nonspace_)) {
            tree_[list].tight = false;
        }
    } else if (blank_line_between(gap_end(tree_[tree_[list].last_child]), next_nonspace_)) {
        tree_[list].tight = false;
    }
    const std::uint32_t start = next_nonspace_;
    const std::uint32_t marker_offset = indent_;
    advance_next_nonspace();
    advance_offset(1, true);
    const std::uint32_t padding = list_padding(1, false);
    container = add_child(BlockKind::definition, start);
    // For ":   text" without indent the padding is 1 + 3, so the content column is 4.
    tree_[container].content_indent = marker_offset + padding;
    return Start::container;
}

}  // namespace tovra::platform::commonmark::detail
