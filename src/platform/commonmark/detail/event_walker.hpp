#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commonmark/detail/block_tree.hpp"
#include "platform/commonmark/detail/definitions.hpp"
#include "platform/commonmark/detail/inline_content.hpp"
#include "platform/commonmark/detail/inline_parser.hpp"
#include "platform/commonmark/detail/text_arena.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark::detail {

// Walks a finished block tree depth first without recursion and yields its events one at a
// time, parsing the inline content of each leaf when the walk reaches it.
class EventWalker {
  public:
    // The lists the walk works in, which keep their room from one parser to the next.
    struct Lists {
        InlineContent content;
        InlineParser::Lists inlines;
        std::vector<Piece> pieces;
        std::string scratch;
    };

    // The walk works in the lists of `lists` and hands them back when it ends.
    EventWalker(std::string_view text, const Options& options, const BlockTree& tree,
                const Definitions& definitions, TextArena& arena, Lists& lists);
    EventWalker(const EventWalker&) = delete;
    EventWalker& operator=(const EventWalker&) = delete;
    ~EventWalker();

    // The next event, or nullptr at the end.
    const Event* next() {
        if (stage_ == Stage::inlines && node_ != kNone) {
            inline_event();
            return &event_;
        }
        return next_block_event();
    }

    // The blocks of the tree by the container of their events.
    BlockCounts block_counts() const;

  private:
    enum class Stage : std::uint8_t {
        enter,        // the start event of `block_` is next
        task_marker,  // the task-list marker of `block_`
        lines,        // the lines of a code or HTML block
        inlines,      // the inline nodes of a leaf
        padding,      // the empty cells that close a table row
        leave,        // the end event of `block_`
        done,
    };

    // The groups of fields beyond kind, container, range and text that an event may set.
    enum Details : std::uint8_t {
        kLabel = 1,        // label
        kInfo = 2,         // info, code_block_kind
        kLink = 4,         // destination, title, link_type
        kListStart = 8,    // list_start, tight
        kAttributes = 16,  // heading_level, attributes
        kTable = 32,       // alignments, alignment
        kFlags = 64,       // tight, checked, alert
    };

    // Starts the next event: only the fields the last one set beyond the basic ones are cleared.
    void reset(EventKind kind) {
        if (details_ != 0) {
            clear_details();
        }
        event_.text = {};
        event_.container = Container::paragraph;
        event_.kind = kind;
    }
    void clear_details() {
        // Every group at once: plain stores cost less than telling the groups apart.
        event_.label = {};
        event_.info = {};
        event_.destination = {};
        event_.title = {};
        event_.list_start.reset();
        event_.attributes = nullptr;
        event_.alignments = {};
        event_.heading_level = 0;
        event_.tight = false;
        event_.checked = false;
        event_.link_type = LinkType::inline_link;
        event_.code_block_kind = CodeBlockKind::indented;
        event_.alignment = Alignment::none;
        event_.alert = AlertKind::none;
        details_ = 0;
    }
    void start_event(const Block& block);
    void after_start(const Block& block);
    void open_contents(const Block& block);
    // Every event but those of inline content, which next() yields itself: kept out of line so
    // that the frequent path stays small.
    [[gnu::noinline]] const Event* next_block_event();
    [[gnu::always_inline]] void move_to_next_block();
    void begin_inlines(const Block& block);
    bool line_event();
    // After the last cell of a table row: the row's empty cells come next, if it has any. Out
    // of line, so that the walk from block to block stays small.
    [[gnu::noinline]] void begin_padding();
    bool padding_event();
    // The next inline event: a literal run of a text that is one view of the source, the most
    // frequent, is made without a call (nor the registers a call needs); any other node by
    // other_inline_event().
    [[gnu::noinline]] void inline_event() {
        if (!literal_event()) {
            other_inline_event();
        }
    }
    [[gnu::noinline]] void other_inline_event();
    bool literal_event() {
        const PodBuffer<InlineNode>& nodes = inlines_.nodes();
        const InlineNode& node = nodes[node_];
        if (node.kind != InlineKind::text || !node.raw || !content_.contiguous()) {
            return false;
        }
        if (details_ != 0) [[unlikely]] {
            clear_details();
        }
        event_.container = Container::paragraph;
        event_.kind = EventKind::text;
        std::uint32_t end = node.end;
        std::uint32_t following = node.next;
        // Neighbouring literal runs become one event.
        while (following != kNone && nodes[following].kind == InlineKind::text &&
               nodes[following].raw && nodes[following].start == end) {
            end = nodes[following].end;
            following = nodes[following].next;
        }
        event_.text = content_.stable(node.start, end, arena_);
        event_.range = {content_.source_start(node.start), content_.source_end(end)};
        node_ = following;
        return true;
    }
    void set_text(EventKind kind, std::string_view value, std::uint32_t start, std::uint32_t end);
    std::string_view without_nul(std::string_view value) {
        return has_nul_ ? replace_nul(value) : value;
    }
    std::string_view replace_nul(std::string_view value);
    std::string_view info_string(const Block& block);

    std::string_view text_;
    Options options_;
    const BlockTree& tree_;
    TextArena& arena_;
    InlineContent content_;
    InlineParser inlines_;
    std::vector<Piece> pieces_;
    std::string scratch_;
    Lists& lists_;
    // Whether the text holds a NUL at all; values are checked for one only then.
    bool has_nul_ = false;

    Event event_;
    // The groups of fields beyond kind, container, range and text that event_ holds and the
    // next event must clear (Details).
    std::uint8_t details_ = 0;
    Stage stage_ = Stage::enter;
    std::uint32_t block_ = 0;
    std::uint32_t line_ = 0;
    std::uint8_t line_part_ = 0;
    // The events of empty cells made so far in the padding of `block_`, two a cell.
    std::uint32_t padding_events_ = 0;
    std::uint32_t node_ = kNone;
};

}  // namespace tovra::platform::commonmark::detail
