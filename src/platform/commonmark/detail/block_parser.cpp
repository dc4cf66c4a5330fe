#include "platform/commonmark/detail/block_parser.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/escapes.hpp"
#include "platform/commonmark/detail/html_syntax.hpp"
#include "platform/commonmark/detail/link_definitions.hpp"
#include "platform/commonmark/detail/special_scan.hpp"
#include "platform/commonmark/parser.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// Which kinds of block each kind may hold, a bit per kind: a table in place of a switch, whose
// jump on the kind of the innermost open block is hard to predict.
constexpr std::uint32_t kAnyButItems =
    ~(kind_bit(BlockKind::item) | kind_bit(BlockKind::definition));
constexpr std::uint32_t kContents[] = {
    kAnyButItems,                     // document
    kAnyButItems,                     // block_quote
    kind_bit(BlockKind::item),        // list
    kAnyButItems,                     // item
    kAnyButItems,                     // footnote_definition
    kind_bit(BlockKind::definition),  // definition_list
    0,                                // definition_title
    kAnyButItems,                     // definition
    0,                                // paragraph
    0,                                // heading
    0,                                // thematic_break
    0,                                // code_block
    0,                                // html_block
    0,                                // table
    0,                                // table_head
    0,                                // table_row
    0,                                // table_cell
};
static_assert(std::size(kContents) == static_cast<std::size_t>(BlockKind::table_cell) + 1);

bool can_contain(BlockKind parent, BlockKind child) {
    return (kContents[static_cast<std::size_t>(parent)] & kind_bit(child)) != 0;
}

}  // namespace

BlockParser::BlockParser(std::string_view text, const Options& options, BlockTree& tree,
                         Definitions& definitions, TextArena& arena, Lists& lists)
    : text_(text),
      options_(options),
      tree_(tree),
      definitions_(definitions),
      arena_(arena),
      open_(std::move(lists.open)),
      content_(std::move(lists.content)),
      pieces_(std::move(lists.pieces)),
      definition_pieces_(std::move(lists.definition_pieces)),
      cells_(std::move(lists.cells)),
      alignments_(std::move(lists.alignments)),
      padding_left_(static_cast<std::uint32_t>(text.size())),
      scratch_(std::move(lists.scratch)),
      lists_(lists) {}

BlockParser::~BlockParser() {
    lists_.open = std::move(open_);
    lists_.content = std::move(content_);
    lists_.pieces = std::move(pieces_);
    lists_.definition_pieces = std::move(definition_pieces_);
    lists_.cells = std::move(cells_);
    lists_.alignments = std::move(alignments_);
    lists_.scratch = std::move(scratch_);
}

void BlockParser::parse() {
    has_carriage_returns_ = text_.find('\r') != std::string_view::npos;
    tree_.blocks.reserve(text_.size() / 48 + 8);
    tree_.lines.reserve(text_.size() / 40 + 8);
    const std::uint32_t document = tree_.add(BlockKind::document, kNone, 0);
    open_.assign(1, document);
    const auto size = static_cast<std::uint32_t>(text_.size());
    std::uint32_t pos = 0;
    while (pos < size) {
        read_line(pos);
        process_line();
        pos = line_full_end();
    }
    close_to(1);
    finalize(document);
    tree_[document].start = 0;
    tree_[document].end = size;
}

// --- the current line --------------------------------------------------------------------------

void BlockParser::read_line(std::uint32_t start) {
    const char* begin = text_.data() + start;
    const std::uint32_t newline = find_line_feed(text_, start);
    const std::size_t limit = newline - start;
    const void* carriage_return = has_carriage_returns_ ? std::memchr(begin, '\r', limit) : nullptr;
    line_start_ = start;
    if (carriage_return != nullptr) {
        line_end_ =
            start + static_cast<std::uint32_t>(static_cast<const char*>(carriage_return) - begin);
        line_ending_ = line_ending_length(text_, line_end_);
    } else {
        line_end_ = newline;
        line_ending_ = newline < text_.size() ? 1 : 0;
    }
    offset_ = start;
    column_ = 0;
    partially_consumed_tab_ = false;
    scanned_offset_ = kNone;
}

void BlockParser::scan_next_nonspace() {
    scanned_offset_ = offset_;
    scanned_column_ = column_;
    std::uint32_t i = offset_;
    std::uint32_t columns = column_;
    while (i < line_end_) {
        const char c = text_[i];
        if (c == ' ') {
            ++i;
            ++columns;
        } else if (c == '\t') {
            ++i;
            columns += 4 - columns % 4;
        } else {
            break;
        }
    }
    blank_ = i >= line_end_;
    next_nonspace_ = i;
    next_nonspace_column_ = columns;
    indent_ = columns - column_;
    indented_ = indent_ >= 4;
}

void BlockParser::advance_offset(std::uint32_t count, bool columns) {
    while (count > 0 && offset_ < line_end_) {
        if (text_[offset_] == '\t') {
            const std::uint32_t to_tab_stop = 4 - column_ % 4;
            if (columns) {
                partially_consumed_tab_ = to_tab_stop > count;
                const std::uint32_t advance = std::min(to_tab_stop, count);
                column_ += advance;
                offset_ += partially_consumed_tab_ ? 0 : 1;
                count -= advance;
            } else {
                partially_consumed_tab_ = false;
                column_ += to_tab_stop;
                ++offset_;
                --count;
            }
        } else {
            partially_consumed_tab_ = false;
            ++offset_;
            ++column_;
            --count;
        }
    }
}

// --- the line loop -----------------------------------------------------------------------------

void BlockParser::process_line() {
    if (open_.size() <= 2) {
        find_next_nonspace();
        const bool paragraph = open_.size() == 2 && tree_[open_[1]].kind == BlockKind::paragraph;
        if (blank_ && (paragraph || open_.size() == 1)) {
            // A blank line closes a paragraph of the document, and else leaves it as it is.
            matched_ = 1;
            all_closed_ = !paragraph;
            close_unmatched();
            return;
        }
        if (paragraph && is_ascii_letter(text_[next_nonspace_])) {
            // A line that opens with a letter continues a paragraph of the document: no block
            // start opens with one, and the paragraph takes the line whatever its indentation.
            matched_ = 2;
            all_closed_ = true;
            advance_next_nonspace();
            add_paragraph_line(open_[1]);
            tree_[open_[1]].lazy_tail = false;
            return;
        }
    }
    matched_ = 1;
    for (std::size_t i = 1; i < open_.size(); ++i) {
        find_next_nonspace();
        if (blank_ && i == 1 && open_.size() > 2) {
            i = skip_blank_continuations();
            matched_ = i;
            find_next_nonspace();
        }
        const Continuation result = continue_block(open_[i]);
        if (result == Continuation::line_done) {
            return;
        }
        if (result == Continuation::failed) {
            break;
        }
        matched_ = i + 1;
    }
    all_closed_ = matched_ == open_.size();
    std::uint32_t container = open_[matched_ - 1];

    const BlockKind kind = tree_[container].kind;
    if (kind != BlockKind::code_block && kind != BlockKind::html_block) {
        if (try_starts(container) == Start::line_done) {
            return;
        }
    }

    const std::uint32_t innermost = tip();
    if (!all_closed_ && !blank_ && tree_[innermost].kind == BlockKind::paragraph) {
        add_paragraph_line(innermost);
        tree_[innermost].lazy_tail = true;
        return;
    }
    close_unmatched();
    add_text_to(container);
}

namespace {

// Containers a blank line continues whatever they hold, as long as they hold something: lists,
// items, definitions and footnote definitions.
bool passes_blank_lines(BlockKind kind) {
    switch (kind) {
        case BlockKind::list:
        case BlockKind::definition_list:
        case BlockKind::item:
        case BlockKind::definition:
        case BlockKind::footnote_definition:
            return true;
        default:
            return false;
    }
}

}  // namespace

[[gnu::noinline]] std::size_t BlockParser::skip_blank_continuations() {
    // Every open block but the innermost has an open child, so a leading run of containers that
    // pass blank lines all continue a blank line, and the only trace they leave is the cursor
    // moving: past the line's spaces at the first item or definition, or else by four columns at
    // a footnote definition (a footnote definition holds no other directly, so at most one comes
    // before the first item or definition, and the cursor ends at the same place whether it
    // moved there first or not). The run is kept between
    // lines while its last block stays open at the same depth (the open blocks form a chain of
    // parents, so its ancestors are then the same too), which makes a run of blank lines under
    // deep nesting cost the same per line as under none.
    if (blank_run_ >= open_.size() || open_[blank_run_] != blank_run_top_) {
        blank_run_ = 0;
        blank_run_mover_ = 0;
        blank_run_footnote_ = 0;
    }
    while (blank_run_ + 1 < open_.size() && passes_blank_lines(tree_[open_[blank_run_ + 1]].kind)) {
        ++blank_run_;
        const BlockKind kind = tree_[open_[blank_run_]].kind;
        if (blank_run_mover_ == 0 && (kind == BlockKind::item || kind == BlockKind::definition)) {
            blank_run_mover_ = blank_run_;
        }
        if (blank_run_footnote_ == 0 && kind == BlockKind::footnote_definition) {
            blank_run_footnote_ = blank_run_;
        }
    }
    blank_run_top_ = open_[blank_run_];
    // The innermost open block may have no child yet: it is left to the usual test.
    const std::size_t skipped = std::min(blank_run_, open_.size() - 2);
    if (blank_run_mover_ != 0 && blank_run_mover_ <= skipped) {
        advance_next_nonspace();
    } else if (blank_run_footnote_ != 0 && blank_run_footnote_ <= skipped && indented_) {
        advance_offset(4, true);
    }
    return skipped + 1;
}

BlockParser::Continuation BlockParser::continue_block(std::uint32_t index) {
    Block& block = tree_[index];
    // Lists, items and paragraphs, the frequent kinds, are told by tests before the switch,
    // whose jump is hard to predict.
    if (block.kind == BlockKind::list) {
        return Continuation::matched;
    }
    if (block.kind == BlockKind::item) {
        return continue_item(block);
    }
    if (block.kind == BlockKind::paragraph) {
        return blank_ ? Continuation::failed : Continuation::matched;
    }
    switch (block.kind) {
        case BlockKind::block_quote:
            if (indented_ || peek(next_nonspace_) != '>') {
                return Continuation::failed;
            }
            advance_next_nonspace();
            advance_offset(1, false);
            if (is_space_or_tab(peek(offset_))) {
                advance_offset(1, true);
            }
            block.end = line_full_end();
            return Continuation::matched;
        case BlockKind::item:
        case BlockKind::definition:
            return continue_item(block);
        case BlockKind::footnote_definition:
            if (blank_) {
                // A blank line keeps the definition open, and gives up the definition's four
                // columns of indentation when it has them (what is left may be content of an
                // indented code block inside).
                if (indented_) {
                    advance_offset(4, true);
                }
                return Continuation::matched;
            }
            if (indent_ < 4) {
                return Continuation::failed;
            }
            advance_offset(4, true);
            block.end = line_full_end();
            return Continuation::matched;
        case BlockKind::list:
        case BlockKind::definition_list:
            return Continuation::matched;
        case BlockKind::code_block:
            if (block.fenced) {
                return continue_fenced_code(index);
            }
            if (indent_ >= 4) {
                advance_offset(4, true);
            } else if (blank_) {
                advance_next_nonspace();
            } else {
                return Continuation::failed;
            }
            return Continuation::matched;
        case BlockKind::html_block:
            return blank_ && block.html_condition >= 6 ? Continuation::failed
                                                       : Continuation::matched;
        case BlockKind::paragraph:
        case BlockKind::table:
            return blank_ ? Continuation::failed : Continuation::matched;
        default:
            return Continuation::failed;
    }
}

BlockParser::Continuation BlockParser::continue_item(Block& item) {
    if (blank_) {
        if (item.first_child == kNone) {
            return Continuation::failed;
        }
        advance_next_nonspace();
        return Continuation::matched;
    }
    if (indent_ < item.content_indent) {
        return Continuation::failed;
    }
    advance_offset(item.content_indent, true);
    item.end = line_full_end();
    return Continuation::matched;
}

BlockParser::Continuation BlockParser::continue_fenced_code(std::uint32_t index) {
    Block& block = tree_[index];
    if (indent_ <= 3 && peek(next_nonspace_) == block.marker) {
        std::uint32_t run_end = next_nonspace_;
        while (run_end < line_end_ && text_[run_end] == block.marker) {
            ++run_end;
        }
        if (run_end - next_nonspace_ >= block.fence_length && is_blank(rest_of_line(run_end))) {
            // The closing fence: the line belongs to the block and nothing else.
            block.end = line_full_end();
            finalize(index);
            open_.pop_back();
            return Continuation::line_done;
        }
    }
    // Content lines lose as much indentation as the opening fence had.
    for (std::uint32_t i = block.content_indent; i > 0 && is_space_or_tab(peek(offset_)); --i) {
        advance_offset(1, true);
    }
    return Continuation::matched;
}

void BlockParser::add_text_to(std::uint32_t container) {
    switch (tree_[container].kind) {
        case BlockKind::code_block:
            add_line(container);
            return;
        case BlockKind::html_block:
            add_line(container);
            if (tree_[container].html_condition <= 5 &&
                html_block_ends(rest_of_line(offset_), tree_[container].html_condition)) {
                finalize(container);
                open_.pop_back();
            }
            return;
        case BlockKind::paragraph:
            add_paragraph_line(container);
            tree_[container].lazy_tail = false;
            return;
        case BlockKind::table:
            if (blank_ || add_body_row(container)) {
                return;
            }
            break;
        default:
            break;
    }
    if (blank_) {
        return;
    }
    const std::uint32_t paragraph = add_child(BlockKind::paragraph, next_nonspace_);
    advance_next_nonspace();
    add_paragraph_line(paragraph);
}

void BlockParser::add_line(std::uint32_t leaf) {
    Line& line = tree_.lines.emplace_back();
    line.start = offset_;
    line.end = line_end_;
    line.ending = static_cast<std::uint8_t>(line_ending_);
    if (partially_consumed_tab_) {
        line.start = offset_ + 1;
        line.virtual_spaces = static_cast<std::uint8_t>(4 - column_ % 4);
    }
    Block& block = tree_[leaf];
    block.lines_end = static_cast<std::uint32_t>(tree_.lines.size());
    block.end = line_full_end();
}

void BlockParser::add_paragraph_line(std::uint32_t paragraph) {
    Block& block = tree_[paragraph];
    if (block.lines_begin == block.lines_end && block.task == TaskState::none) {
        block.start = offset_;
    }
    Line& line = tree_.lines.emplace_back();
    line.start = offset_;
    line.end = line_end_;
    line.ending = static_cast<std::uint8_t>(line_ending_);
    block.lines_end = static_cast<std::uint32_t>(tree_.lines.size());
    block.end = line_full_end();
}

std::uint32_t BlockParser::add_child(BlockKind kind, std::uint32_t start) {
    close_unmatched();
    while (!can_contain(tree_[tip()].kind, kind)) {
        finalize(tip());
        open_.pop_back();
    }
    const std::uint32_t child = tree_.add(kind, tip(), start);
    tree_[child].end = line_full_end();
    tree_[child].content_end = line_full_end();
    open_.push_back(child);
    return child;
}

void BlockParser::close_to(std::size_t depth) {
    while (open_.size() > depth) {
        finalize(open_.back());
        open_.pop_back();
    }
}

// --- closing blocks ----------------------------------------------------------------------------

void BlockParser::finalize(std::uint32_t index) {
    // The frequent kinds are told by tests before the switch, whose jump is hard to predict.
    constexpr std::uint32_t kReachingLastChild =
        kind_bit(BlockKind::document) | kind_bit(BlockKind::item) |
        kind_bit(BlockKind::block_quote) | kind_bit(BlockKind::footnote_definition) |
        kind_bit(BlockKind::table);
    Block& block = tree_[index];
    block.open = false;
    if (block.kind == BlockKind::paragraph) {
        finalize_paragraph(index);
        return;
    }
    if ((kind_bit(block.kind) & kReachingLastChild) == 0) {
        switch (block.kind) {
            case BlockKind::code_block:
                if (!block.fenced) {
                    finalize_indented_code(index);
                }
                return;
            case BlockKind::list:
                finalize_list(index);
                return;
            case BlockKind::definition_list:
                if (block.last_child != kNone) {
                    block.end = std::max(block.end, tree_[block.last_child].end);
                }
                return;
            case BlockKind::definition:
                finalize_definition(index);
                break;
            default:
                return;
        }
    }
    // Containers reach at least to the end of their last child.
    if (block.last_child != kNone) {
        block.end = std::max(block.end, tree_[block.last_child].end);
        block.content_end = std::max(block.content_end, tree_[block.last_child].end);
    }
}

void BlockParser::finalize_paragraph(std::uint32_t index) {
    extract_link_definitions(index);
    Block& paragraph = tree_[index];
    if (paragraph.lines_begin != paragraph.lines_end) {
        return;
    }
    // Nothing but definitions: the paragraph goes, and a task-list marker it carried returns
    // to its item.
    move_task_to_item(index);
    tree_.unlink(index);
}

void BlockParser::finalize_indented_code(std::uint32_t index) {
    Block& block = tree_[index];
    while (block.lines_end > block.lines_begin) {
        const Line& last = tree_.lines[block.lines_end - 1];
        if (!is_blank(text_.substr(last.start, last.end - last.start))) {
            break;
        }
        --block.lines_end;
    }
    if (block.lines_end > block.lines_begin) {
        const Line& last = tree_.lines[block.lines_end - 1];
        block.end = last.end + last.ending;
    }
}

std::uint32_t BlockParser::gap_end(const Block& block) const {
    switch (block.kind) {
        case BlockKind::item:
        case BlockKind::definition:
        case BlockKind::footnote_definition:
            return block.content_end;
        default:
            return block.end;
    }
}

bool BlockParser::blank_line_between(std::uint32_t end, std::uint32_t start) const {
    if (start <= end) {
        return false;
    }
    const std::string_view between = text_.substr(end, start - end);
    return contains_line_ending(between);
}

void BlockParser::finalize_list(std::uint32_t index) {
    Block& list = tree_[index];
    for (std::uint32_t item = list.first_child; item != kNone && list.tight;
         item = tree_[item].next) {
        const Block& entry = tree_[item];
        if (entry.next != kNone && blank_line_between(gap_end(entry), tree_[entry.next].start)) {
            list.tight = false;
        }
        for (std::uint32_t child = entry.first_child; child != kNone && list.tight;
             child = tree_[child].next) {
            const Block& part = tree_[child];
            if (part.next != kNone && blank_line_between(gap_end(part), tree_[part.next].start)) {
                list.tight = false;
            }
        }
    }
    if (list.last_child != kNone) {
        list.end = std::max(list.end, tree_[list.last_child].end);
    }
}

void BlockParser::finalize_definition(std::uint32_t index) {
    // A definition whose blocks are apart makes its whole list loose; so does one that stands
    // apart from the title or definition before it (checked when it opened).
    const Block& definition = tree_[index];
    for (std::uint32_t part = definition.first_child; part != kNone; part = tree_[part].next) {
        const Block& block = tree_[part];
        if (block.next != kNone && blank_line_between(gap_end(block), tree_[block.next].start)) {
            tree_[definition.parent].tight = false;
            return;
        }
    }
}

// --- link reference definitions ----------------------------------------------------------------

void BlockParser::paragraph_pieces(const Block& paragraph, std::vector<Piece>& pieces) const {
    pieces.clear();
    std::uint32_t end = paragraph.lines_end;
    while (end > paragraph.lines_begin && tree_.lines[end - 1].start == tree_.lines[end - 1].end) {
        --end;
    }
    for (std::uint32_t i = paragraph.lines_begin; i < end; ++i) {
        const Line& line = tree_.lines[i];
        pieces.push_back({line.start, i + 1 < end ? line.end + line.ending : line.end});
    }
}

void BlockParser::extract_link_definitions(std::uint32_t index) {
    Block& paragraph = tree_[index];
    if (paragraph.lines_begin == paragraph.lines_end ||
        text_[tree_.lines[paragraph.lines_begin].start] != '[') {
        return;
    }
    paragraph_pieces(paragraph, definition_pieces_);
    content_.assign(text_, definition_pieces_);
    const std::string_view content = content_.text();
    std::uint32_t pos = 0;
    while (pos < content.size() && content[pos] == '[') {
        const auto definition = parse_reference_definition(content, pos);
        if (!definition) {
            break;
        }
        const auto raw = [&](RawSpan span) {
            return content.substr(span.start, span.end - span.start);
        };
        const auto value = [&](RawSpan span) {
            return unescape(raw(span), scratch_) ? arena_.store(scratch_)
                                                 : content_.stable(span.start, span.end, arena_);
        };
        std::string key = normalize_label(raw(definition->label));
        if (!key.empty()) {
            const std::string_view title =
                definition->title ? value(*definition->title) : std::string_view();
            definitions_.add_link(std::move(key), {value(definition->destination), title});
        }
        pos = definition->end;
    }
    if (pos == 0) {
        return;
    }
    // Drop the lines the definitions took; each definition ends at a line boundary.
    std::uint32_t consumed_length = 0;
    std::uint32_t line = paragraph.lines_begin;
    while (line < paragraph.lines_end && consumed_length < pos) {
        const Line& entry = tree_.lines[line];
        consumed_length += entry.end - entry.start + entry.ending;
        ++line;
    }
    if (line > paragraph.lines_begin) {
        // The marker's line went with a definition: the marker returns to the item.
        move_task_to_item(index);
    }
    paragraph.lines_begin = line;
    if (line < paragraph.lines_end) {
        paragraph.start = tree_.lines[line].start;
    }
}

}  // namespace tovra::platform::commonmark::detail
