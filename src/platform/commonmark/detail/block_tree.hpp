#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/commonmark/detail/pod_buffer.hpp"
#include "platform/commonmark/models.hpp"
#include "platform/commonmark/types.hpp"

namespace tovra::platform::commonmark::detail {

inline constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

enum class BlockKind : std::uint8_t {
    document,
    block_quote,
    list,
    item,
    footnote_definition,
    definition_list,
    definition_title,
    definition,
    paragraph,
    heading,
    thematic_break,
    code_block,
    html_block,
    table,
    table_head,
    table_row,
    table_cell,
};

// The bit of a kind in a set of kinds held as a mask.
constexpr std::uint32_t kind_bit(BlockKind kind) {
    return std::uint32_t{1} << static_cast<unsigned>(kind);
}

enum class TaskState : std::uint8_t { none, unchecked, checked };

// One line of a leaf block: content bytes [start, end), then `ending` bytes of line ending, and
// before `start` the columns of a tab that a container consumed only in part.
struct Line {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint8_t ending = 0;
    std::uint8_t virtual_spaces = 0;
};

struct Block {
    BlockKind kind = BlockKind::document;
    bool open = true;

    std::uint32_t parent = kNone;
    std::uint32_t first_child = kNone;
    std::uint32_t last_child = kNone;
    std::uint32_t previous = kNone;
    std::uint32_t next = kNone;

    // Source range [start, end); `end` includes the line ending of the last line.
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    // Item, definition and footnote definition: the end of their first line or of their last
    // child, whichever is later. Blank lines before the next sibling are looked for from here:
    // a paragraph of nothing but link reference definitions widens `end` but leaves no child.
    std::uint32_t content_end = 0;

    // Leaves: their lines, [lines_begin, lines_end) of BlockTree::lines.
    std::uint32_t lines_begin = 0;
    std::uint32_t lines_end = 0;

    // List, definition list: paragraphs are not separated by blank lines.
    bool tight = true;
    // List: numbered; item: belongs to a numbered list.
    bool ordered = false;
    // List and item: the bullet character or the delimiter after the number. Fenced code: the
    // fence character.
    char marker = 0;
    // Heading: 1 to 6.
    std::uint8_t level = 0;
    // Paragraph: its last line was added as a lazy continuation.
    bool lazy_tail = false;
    // HTML block: which of the seven start conditions opened it.
    std::uint8_t html_condition = 0;
    // Code block.
    bool fenced = false;
    AlertKind alert = AlertKind::none;
    Alignment alignment = Alignment::none;
    TaskState task = TaskState::none;

    // Item and definition: columns of indentation the content needs. Fenced code: the opening
    // fence's indentation.
    std::uint32_t content_indent = 0;
    // Fenced code: length of the opening fence.
    std::uint32_t fence_length = 0;
    // Item and paragraph with a task-list marker: where the marker starts.
    std::uint32_t task_start = 0;
    // Fenced code: the raw info string; footnote definition: the raw label. Table row: where
    // its empty cells stand (detail_start), at the end of its trimmed text.
    std::uint32_t detail_start = 0;
    std::uint32_t detail_end = 0;
    // Heading: index into BlockTree::heading_attributes, or kNone. Table: first index into
    // BlockTree::alignments (the count is `columns`). Table row: the empty cells that follow the
    // cells it writes, `columns` of them, their alignments from index `extra` on. They have no
    // blocks of their own: the walk makes their events.
    std::uint32_t extra = kNone;
    std::uint32_t columns = 0;
    // List: the number of the first item.
    std::uint64_t list_start = 0;
};

// A block as it starts, copied in place of building a temporary for each new block.
inline constexpr Block kFreshBlock{};

// The blocks of a document as a tree (index 0 is the document) with the lines of its leaves.
struct BlockTree {
    PodBuffer<Block> blocks;
    PodBuffer<Line> lines;
    std::vector<HeadingAttributes> heading_attributes;
    std::vector<Alignment> alignments;

    // Empties the tree, keeping the room of its lists.
    void clear();
    // A new block, the last child of `parent` (kNone for none), starting and ending at `start`.
    std::uint32_t add(BlockKind kind, std::uint32_t parent, std::uint32_t start) {
        const auto index = static_cast<std::uint32_t>(blocks.size());
        Block& block = blocks.push_back(kFreshBlock);
        block.kind = kind;
        block.start = start;
        block.end = start;
        block.lines_begin = static_cast<std::uint32_t>(lines.size());
        block.lines_end = block.lines_begin;
        if (parent != kNone) {
            append_child(parent, index);
        }
        return index;
    }
    void append_child(std::uint32_t parent, std::uint32_t child) {
        Block& node = blocks[child];
        Block& owner = blocks[parent];
        node.parent = parent;
        node.next = kNone;
        node.previous = owner.last_child;
        if (owner.last_child == kNone) {
            owner.first_child = child;
        } else {
            blocks[owner.last_child].next = child;
        }
        owner.last_child = child;
    }
    void unlink(std::uint32_t block);

    Block& operator[](std::uint32_t index) { return blocks[index]; }
    const Block& operator[](std::uint32_t index) const { return blocks[index]; }
};

}  // namespace tovra::platform::commonmark::detail
