/*
 * Turns a finished block tree into a stream of events with a small state machine. stage_ tells
 * what comes next and block_ where the walk stands; the walk goes down by first_child, across by
 * next and back up by parent. Blocks with inline content or with lines pass through a stage of
 * their own between their start and end events. One Event object is filled again for each result,
 * so a caller must finish with an event before asking for the next. Replaced text is stored in the
 * arena, since the scratch string is reused.
 */
#include "platform/commonmark/detail/event_walker.hpp"

#include <cstring>
#include <iterator>
#include <utility>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/escapes.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// Text for spaces that do not stand in the source as such; line_event() takes as many of them as a
// line needs, 4 at most.
constexpr std::string_view kSpaces = "    ";
constexpr std::string_view kNewline = "\n";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The container of each block kind, by BlockKind (table cells for the kinds that never reach
// an event).
constexpr Container kContainers[] = {
    Container::table_cell,           // document
    Container::block_quote,          // block_quote
    Container::list,                 // list
    Container::item,                 // item
    Container::footnote_definition,  // footnote_definition
    Container::definition_list,      // definition_list
    Container::definition_title,     // definition_title
    Container::definition,           // definition
    Container::paragraph,            // paragraph
    Container::heading,              // heading
    Container::table_cell,           // thematic_break
    Container::code_block,           // code_block
    Container::html_block,           // html_block
    Container::table,                // table
    Container::table_head,           // table_head
    Container::table_row,            // table_row
    Container::table_cell,           // table_cell
};
// Ties the table to the enum, because container_of() indexes it without a check. The size is
// measured against table_cell, which therefore has to stay the last kind.
static_assert(std::size(kContainers) == static_cast<std::size_t>(BlockKind::table_cell) + 1);

// The kinds whose start events carry more than kind, container and range.
constexpr std::uint32_t kWithDetails =
    kind_bit(BlockKind::heading) | kind_bit(BlockKind::block_quote) |
    kind_bit(BlockKind::code_block) | kind_bit(BlockKind::list) |
    kind_bit(BlockKind::definition_list) | kind_bit(BlockKind::footnote_definition) |
    kind_bit(BlockKind::table) | kind_bit(BlockKind::table_cell);

Container container_of(BlockKind kind) {
    return kContainers[static_cast<std::size_t>(kind)];
}

bool has_inlines(BlockKind kind) {
    return kind == BlockKind::paragraph || kind == BlockKind::heading ||
           kind == BlockKind::definition_title || kind == BlockKind::table_cell;
}

}  // namespace

// The lists are moved out of `lists` here and moved back by the destructor, so `lists` must
// outlive the walker. The tree and the arena are kept by reference too. The whole text is searched
// for a NUL once, which lets without_nul() skip the search in each value when there is none.
EventWalker::EventWalker(std::string_view text, const Options& options, const BlockTree& tree,
                         const Definitions& definitions, TextArena& arena, Lists& lists)
    : text_(text),
      options_(options),
      tree_(tree),
      arena_(arena),
      content_(std::move(lists.content)),
      inlines_(options, definitions, arena, text.size(), lists.inlines),
      pieces_(std::move(lists.pieces)),
      scratch_(std::move(lists.scratch)),
      lists_(lists),
      has_nul_(text.find('\0') != std::string_view::npos) {
    // Block 0 is the document, which makes no events of its own: the walk starts at its first
    // child, or is over at once if it has none.
    block_ = tree_[0].first_child;
    stage_ = block_ == kNone ? Stage::done : Stage::enter;
}

BlockCounts EventWalker::block_counts() const {
    BlockCounts counts;
    // Index 0 is the document, and thematic breaks make events of their own kind: neither is a
    // container's block.
    for (std::size_t i = 1; i < tree_.blocks.size(); ++i) {
        const BlockKind kind = tree_.blocks[i].kind;
        if (kind != BlockKind::thematic_break) {
            // The empty cells that padding_event() makes up have no block in the tree, so they are
            // not counted.
            ++counts.by_container[static_cast<std::size_t>(container_of(kind))];
        }
    }
    return counts;
}

EventWalker::~EventWalker() {
    lists_.content = std::move(content_);
    lists_.pieces = std::move(pieces_);
    lists_.scratch = std::move(scratch_);
}

// The loop goes round again only when the inlines, lines or padding of a block have run out; the
// stage then becomes leave and the next pass gives the end event. The done stage matches no
// branch, so nullptr comes back on every later call too.
const Event* EventWalker::next_block_event() {
    // Tests in the order of their frequency rather than a switch: a jump through a table on the
    // stage is mispredicted far more often than these branches.
    while (true) {
        if (stage_ == Stage::enter) {
            const Block& block = tree_[block_];
            if (block.kind == BlockKind::thematic_break) {
                reset(EventKind::rule);
                event_.range = {block.start, block.end};
                // A rule is a single event without an end, so the leave stage is skipped.
                move_to_next_block();
                return &event_;
            }
            start_event(block);
            // Chooses the stage for the next call only; event_ is already complete and is not
            // touched.
            after_start(block);
            return &event_;
        }
        if (stage_ == Stage::leave) {
            const Block& block = tree_[block_];
            // The end event is built like the start event and then changes its kind, so it carries
            // the same details, such as the heading level or the label.
            start_event(block);
            event_.kind = EventKind::end;
            move_to_next_block();
            return &event_;
        }
        if (stage_ == Stage::inlines) {
            if (node_ != kNone) {
                inline_event();
                return &event_;
            }
            stage_ = Stage::leave;
            continue;
        }
        if (stage_ == Stage::lines) {
            if (line_event()) {
                return &event_;
            }
            stage_ = Stage::leave;
            continue;
        }
        if (stage_ == Stage::padding) {
            if (padding_event()) {
                return &event_;
            }
            stage_ = Stage::leave;
            continue;
        }
        if (stage_ == Stage::task_marker) {
            const Block& block = tree_[block_];
            reset(EventKind::task_list_marker);
            event_.checked = block.task == TaskState::checked;
            details_ |= kFlags;
            // The marker spans three bytes, as in `[x]`.
            event_.range = {block.task_start, block.task_start + 3};
            // after_start() put this off so that the marker comes before the contents of its
            // block.
            open_contents(block);
            return &event_;
        }
        return nullptr;
    }
}

void EventWalker::start_event(const Block& block) {
    reset(EventKind::start);
    event_.container = container_of(block.kind);
    event_.range = {block.start, block.end};
    if ((kind_bit(block.kind) & kWithDetails) == 0) {
        // Paragraphs, items, rows and the like: nothing beyond the basic fields, told without
        // the jump of the switch.
        return;
    }
    // A kind with a case here also needs its bit in kWithDetails, or the test above returns before
    // the switch is reached.
    switch (block.kind) {
        case BlockKind::heading:
            event_.heading_level = block.level;
            // What extra means depends on the kind: here it is an index into the heading
            // attributes, while for a table it is the index of its first alignment.
            if (block.extra != kNone) {
                event_.attributes = &tree_.heading_attributes[block.extra];
            }
            // Set even without attributes, because heading_level has to be cleared as well.
            // clear_details() clears every group whichever bit is set; what counts is that
            // details_ is not 0.
            details_ |= kAttributes;
            break;
        case BlockKind::block_quote:
            event_.alert = block.alert;
            details_ |= kFlags;
            break;
        case BlockKind::code_block:
            event_.code_block_kind = block.fenced ? CodeBlockKind::fenced : CodeBlockKind::indented;
            if (block.fenced) {
                event_.info = info_string(block);
            }
            details_ |= kInfo;
            break;
        case BlockKind::list:
            event_.tight = block.tight;
            if (block.ordered) {
                event_.list_start = block.list_start;
            }
            details_ |= kListStart;
            break;
        case BlockKind::definition_list:
            event_.tight = block.tight;
            details_ |= kFlags;
            break;
        case BlockKind::footnote_definition:
            event_.label = text_.substr(block.detail_start, block.detail_end - block.detail_start);
            details_ |= kLabel;
            break;
        case BlockKind::table:
            // A view into the tree's alignments, one for each column, not a copy.
            event_.alignments = {tree_.alignments.data() + block.extra, block.columns};
            details_ |= kTable;
            break;
        case BlockKind::table_cell:
            event_.alignment = block.alignment;
            details_ |= kTable;
            break;
        default:
            break;
    }
}

// Gives the info string with escapes and references resolved. An unchanged string stays a view of
// the source; a changed one is stored in the arena first, because scratch_ is reused. That order
// matters to without_nul() too: replace_nul() clears scratch_ and so must not be given a view of
// it.
std::string_view EventWalker::info_string(const Block& block) {
    const std::string_view raw =
        text_.substr(block.detail_start, block.detail_end - block.detail_start);
    return without_nul(unescape(raw, scratch_) ? arena_.store(scratch_) : raw);
}

void EventWalker::after_start(const Block& block) {
    if (block.task != TaskState::none) {
        stage_ = Stage::task_marker;
        return;
    }
    open_contents(block);
}

// Picks the stage that follows the start event, or the task marker if there is one. A container
// without children goes straight to leave, so an empty item gives a start and an end with nothing
// between.
void EventWalker::open_contents(const Block& block) {
    if (has_inlines(block.kind)) {
        begin_inlines(block);
        return;
    }
    if (block.kind == BlockKind::code_block || block.kind == BlockKind::html_block) {
        stage_ = Stage::lines;
        line_ = block.lines_begin;
        line_part_ = 0;
        return;
    }
    if (block.first_child != kNone) {
        block_ = block.first_child;
        stage_ = Stage::enter;
        return;
    }
    stage_ = Stage::leave;
}

// Moves on from a block that is finished: to the start of its next sibling, or else to the end
// event of its parent. The document, block 0, has no end event, so reaching it ends the walk.
inline void EventWalker::move_to_next_block() {
    const Block& block = tree_[block_];
    if (block.next != kNone) {
        block_ = block.next;
        stage_ = Stage::enter;
    } else if (block.parent != kNone && block.parent != 0) {
        block_ = block.parent;
        stage_ = Stage::leave;
        // block still refers to the cell just finished, while block_ already names its row, which
        // is the block begin_padding() looks at.
        if (block.kind == BlockKind::table_cell) [[unlikely]] {
            begin_padding();
        }
    } else {
        stage_ = Stage::done;
    }
}

// --- lines of code and HTML blocks -------------------------------------------------------------

bool EventWalker::line_event() {
    // Each line gives up to three events: the spaces left of a tab that a container consumed
    // in part, the line itself with its line ending, and for code whose last line has no
    // line ending, the line feed that code content always ends with.
    const Block& block = tree_[block_];
    const EventKind kind = block.kind == BlockKind::html_block ? EventKind::html : EventKind::text;
    // line_ and line_part_ keep the place between calls. A line "a" with its line feed and 2
    // virtual spaces gives two spaces on the first call and "a" with the line feed on the second;
    // the third call steps on to the next line.
    while (line_ < block.lines_end) {
        const Line& line = tree_.lines[line_];
        switch (line_part_) {
            case 0:
                // Moved on before returning, so that the next call takes up the following part and
                // does not repeat this one.
                line_part_ = 1;
                if (line.virtual_spaces > 0) {
                    // The range is the one byte before the line, the tab that the spaces come
                    // from.
                    set_text(kind, kSpaces.substr(0, line.virtual_spaces), line.start - 1,
                             line.start);
                    return true;
                }
                [[fallthrough]];
            case 1: {
                line_part_ = 2;
                const std::uint32_t end = line.end + line.ending;
                // An empty line without a line ending has nothing to show and falls through to the
                // last part.
                if (end > line.start) {
                    set_text(kind, text_.substr(line.start, end - line.start), line.start, end);
                    return true;
                }
                [[fallthrough]];
            }
            default:
                line_part_ = 0;
                ++line_;
                // HTML ends as the source does; only code gets the extra line feed. Its range is
                // empty because it has no bytes in the source. Code that ends in "a" at the end of
                // the input gives "a" and then the line feed.
                if (line.ending == 0 && kind == EventKind::text) {
                    set_text(kind, kNewline, line.end, line.end);
                    return true;
                }
                break;
        }
    }
    return false;
}

// --- the empty cells of a table row ------------------------------------------------------------

void EventWalker::begin_padding() {
    // For a row, columns is the number of cells it lacks. At 0 the stage stays leave, as
    // move_to_next_block() has just set it.
    if (tree_[block_].columns > 0) {
        stage_ = Stage::padding;
        padding_events_ = 0;
    }
}

bool EventWalker::padding_event() {
    const Block& row = tree_[block_];
    // Two missing cells make four events: start, end, start, end. Halving the counter, 0 to 3,
    // gives the cells 0, 0, 1, 1, so both events of a cell take the same alignment, counted from
    // the row's extra.
    if (padding_events_ == 2 * row.columns) {
        return false;
    }
    reset(padding_events_ % 2 == 0 ? EventKind::start : EventKind::end);
    event_.container = Container::table_cell;
    event_.alignment = tree_.alignments[row.extra + padding_events_ / 2];
    details_ |= kTable;
    // These cells are not in the source, so each has an empty range at one fixed position of the
    // row.
    event_.range = {row.detail_start, row.detail_start};
    ++padding_events_;
    return true;
}

void EventWalker::set_text(EventKind kind, std::string_view value, std::uint32_t start,
                           std::uint32_t end) {
    reset(kind);
    event_.text = without_nul(value);
    event_.range = {start, end};
}

// Returns the value itself when it holds no NUL, without a copy. Otherwise each NUL becomes the
// three bytes of U+FFFD, so "a", NUL, "b" grows from 3 bytes to 5. The value must not view
// scratch_, which is cleared before it is read.
std::string_view EventWalker::replace_nul(std::string_view value) {
    if (value.empty() || std::memchr(value.data(), '\0', value.size()) == nullptr) {
        return value;
    }
    scratch_.clear();
    for (char c : value) {
        if (c == '\0') {
            scratch_.append(kReplacementCharacter);
        } else {
            scratch_.push_back(c);
        }
    }
    return arena_.store(scratch_);
}

// --- inline content ----------------------------------------------------------------------------

void EventWalker::begin_inlines(const Block& block) {
    std::uint32_t last = block.lines_end;
    // Empty lines at the end add nothing to the content and are left out.
    while (last > block.lines_begin && tree_.lines[last - 1].start == tree_.lines[last - 1].end) {
        --last;
    }
    // With no text at all, as in an empty table cell, nothing is parsed; the inlines stage finds
    // no node and goes on to the end event.
    if (last == block.lines_begin) {
        node_ = kNone;
        stage_ = Stage::inlines;
        return;
    }
    // Lines that follow each other in the source (no container prefix between them) are one
    // view of the source; only the others are gathered piece by piece.
    std::uint32_t joined = block.lines_begin + 1;
    // If a line ends at 5 with a line ending of 1 byte, the next one has to start at 6 to be
    // joined. Behind a "> " prefix it starts at 8, and the lines are gathered in pieces.
    while (joined < last && tree_.lines[joined - 1].end + tree_.lines[joined - 1].ending ==
                                tree_.lines[joined].start) {
        ++joined;
    }
    if (joined == last && tree_.lines[block.lines_begin].start < tree_.lines[last - 1].end) {
        content_.assign_view(text_, tree_.lines[block.lines_begin].start,
                             tree_.lines[last - 1].end);
    } else {
        pieces_.clear();
        for (std::uint32_t i = block.lines_begin; i < last; ++i) {
            const Line& line = tree_.lines[i];
            // The last piece leaves out its line ending, just as the single view above stops at
            // the end of the last line. The other pieces keep theirs, which separates the lines.
            pieces_.push_back({line.start, i + 1 < last ? line.end + line.ending : line.end});
        }
        content_.assign(text_, pieces_);
    }
    // The nodes hold positions in content_, which are mapped back to the source for each event, so
    // content_ must not change until the last inline event of this block is made.
    inlines_.parse(content_);
    node_ = inlines_.first();
    stage_ = Stage::inlines;
}

// Makes the event of a node that literal_event() turned down: anything but literal text, or
// literal text whose content was gathered in pieces.
void EventWalker::other_inline_event() {
    const PodBuffer<InlineNode>& nodes = inlines_.nodes();
    const InlineNode& node = nodes[node_];
    reset(EventKind::text);
    std::uint32_t end = node.end;
    std::uint32_t following = node.next;
    switch (node.kind) {
        case InlineKind::text:
            event_.kind = EventKind::text;
            // A raw run is read straight from the content by its positions; the value of any other
            // text has to come from the parser.
            if (node.raw) {
                // Neighbouring literal runs become one event.
                while (following != kNone && nodes[following].kind == InlineKind::text &&
                       nodes[following].raw && nodes[following].start == end) {
                    // Runs at 0 to 3 and 3 to 7 become one event for 0 to 7. A gap between two
                    // runs, or a node of another kind, ends the merging.
                    end = nodes[following].end;
                    following = nodes[following].next;
                }
                event_.text = content_.stable(node.start, end, arena_);
            } else {
                event_.text = inlines_.value(node);
            }
            break;
        case InlineKind::code:
            event_.kind = EventKind::code;
            event_.text = without_nul(inlines_.value(node));
            break;
        case InlineKind::inline_html:
            event_.kind = EventKind::inline_html;
            event_.text = without_nul(inlines_.value(node));
            break;
        case InlineKind::soft_break:
            event_.kind = EventKind::soft_break;
            break;
        case InlineKind::hard_break:
            event_.kind = EventKind::hard_break;
            break;
        case InlineKind::footnote_reference:
            event_.kind = EventKind::footnote_reference;
            event_.label = inlines_.value(node);
            details_ |= kLabel;
            break;
        case InlineKind::open:
        case InlineKind::close:
            // Opening and closing nodes share this case, so the end event of a link or image
            // carries its destination and title as well.
            event_.kind = node.kind == InlineKind::open ? EventKind::start : EventKind::end;
            event_.container = node.container;
            if (node.container == Container::link || node.container == Container::image) {
                event_.link_type = node.link_type;
                event_.destination = without_nul(inlines_.value(node));
                event_.title = without_nul(inlines_.title(node));
                details_ |= kLink;
            }
            break;
    }
    // For an empty node both ends come from source_start(), which keeps the range empty whatever
    // source_end() gives at that position.
    event_.range = {content_.source_start(node.start), node.start == end
                                                           ? content_.source_start(node.start)
                                                           : content_.source_end(end)};
    // following is already past the runs merged above, so none of them is given twice.
    node_ = following;
}

}  // namespace tovra::platform::commonmark::detail
