/*
 * Holds the parts of the block parser for task markers, heading content, table rows and definition
 * lists. They work on the shared block tree and refer to blocks by index, while text stays as
 * ranges of the source in tree_.lines. Table rows pass through the reused lists cells_ and
 * pieces_, which add_body_row fills and add_table_cells turns into blocks. Definition lists also
 * change open_, the stack of open blocks, which the line loop then continues from.
 */
#include "platform/commonmark/detail/block_parser.hpp"

#include <algorithm>

#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/heading_attributes.hpp"

namespace tovra::platform::commonmark::detail {

// Stops at start, so a range of nothing but spaces and tabs comes back empty.
std::uint32_t BlockParser::trim_end(std::uint32_t start, std::uint32_t end) const {
    while (end > start && is_space_or_tab(text_[end - 1])) {
        --end;
    }
    return end;
}

// Hands a paragraph's task marker to its item when link definitions have taken the marker's line.
// An item that already has a marker keeps its own, and the paragraph loses its marker in either
// case.
void BlockParser::move_task_to_item(std::uint32_t block) {
    Block& paragraph = tree_[block];
    if (paragraph.task == TaskState::none) {
        return;
    }
    const std::uint32_t parent = paragraph.parent;
    if (parent != kNone && tree_[parent].kind == BlockKind::item &&
        tree_[parent].task == TaskState::none) {
        tree_[parent].task = paragraph.task;
        tree_[parent].task_start = paragraph.task_start;
    }
    paragraph.task = TaskState::none;
    // With a marker, add_paragraph_line leaves the start alone, so it is now set to the first
    // line's text. A paragraph without lines has none to take it from.
    if (paragraph.lines_begin < paragraph.lines_end) {
        paragraph.start = tree_.lines[paragraph.lines_begin].start;
    }
}

// --- headings ----------------------------------------------------------------------------------

std::uint32_t BlockParser::take_heading_attributes(std::uint32_t heading, std::uint32_t start,
                                                   std::uint32_t end) {
    if (!options_.heading_attributes) {
        return end;
    }
    const auto brace = find_attribute_block(text_, start, end);
    if (!brace) {
        return end;
    }
    // The range must end right after the closing brace, which is why the caller trims it first. In
    // "# A {#b}" the brace is at 4 and end is 8, so 2 characters from 5, "#b", are parsed, and the
    // content then ends at 3.
    HeadingAttributes attributes =
        parse_attribute_block(text_.substr(*brace + 1, end - *brace - 2));
    // A block that yields nothing is still cut from the heading's text, but no entry is stored for
    // it.
    if (attributes.id || !attributes.classes.empty() || !attributes.attributes.empty()) {
        tree_[heading].extra = static_cast<std::uint32_t>(tree_.heading_attributes.size());
        tree_.heading_attributes.push_back(std::move(attributes));
    }
    return trim_end(start, *brace);
}

void BlockParser::set_atx_content(std::uint32_t heading, std::uint32_t start, std::uint32_t end) {
    // Attributes go before the closing sequence is looked for, so in "# A ## {#b}" the "##" is at
    // the end by then and goes too.
    end = take_heading_attributes(heading, start, trim_end(start, end));
    // A closing sequence of '#' goes when a space or tab precedes it (or it is all there is).
    std::uint32_t hashes = end;
    while (hashes > start && text_[hashes - 1] == '#') {
        --hashes;
    }
    // "A ##" becomes "A", while "C#" keeps its "#".
    if (hashes < end && (hashes == start || is_space_or_tab(text_[hashes - 1]))) {
        end = trim_end(start, hashes);
    }
    Block& block = tree_[heading];
    // A heading always gets exactly one line, which is empty when no content is left.
    block.lines_begin = static_cast<std::uint32_t>(tree_.lines.size());
    tree_.lines.push_back({start, end, 0, 0});
    block.lines_end = block.lines_begin + 1;
}

// --- tables ------------------------------------------------------------------------------------

void BlockParser::add_table_cells(std::uint32_t table, std::uint32_t row, std::uint32_t start,
                                  std::uint32_t end) {
    // cells_ and pieces_ hold the split of text[start, end). Cells beyond the header's columns
    // are dropped; missing ones are padded while the text's padding lasts.
    const std::uint32_t columns = tree_[table].columns;
    const std::uint32_t alignments = tree_[table].extra;
    const auto given = static_cast<std::uint32_t>(std::min<std::size_t>(cells_.size(), columns));
    // The padding starts at the length of the text and is shared by all tables, so many short rows
    // under a wide header cannot make more padded cells than the text has bytes. With 5 columns
    // and 2 cells given, 3 are padded while that many remain.
    const std::uint32_t padded = std::min(columns - given, padding_left_);
    padding_left_ -= padded;
    for (std::uint32_t column = 0; column < given; ++column) {
        const std::uint32_t cell = tree_.add(BlockKind::table_cell, row, cells_[column].start);
        Block& block = tree_[cell];
        block.open = false;
        block.alignment = tree_.alignments[alignments + column];
        block.end = cells_[column].end;
        for (std::uint32_t i = cells_[column].pieces_begin; i < cells_[column].pieces_end; ++i) {
            if (pieces_[i].end > pieces_[i].start) {
                tree_.lines.push_back({pieces_[i].start, pieces_[i].end, 0, 0});
            }
        }
        // The lines of a cell must be consecutive, so all its pieces are added before the next
        // cell begins. Empty pieces add no line.
        block.lines_end = static_cast<std::uint32_t>(tree_.lines.size());
    }
    Block& padding = tree_[row];
    // Missing cells get no blocks. The row records how many there are, where their alignments
    // begin and the position after its trimmed text.
    padding.columns = padded;
    padding.extra = alignments + given;
    padding.detail_start = trim_end(start, end);
}

bool BlockParser::add_body_row(std::uint32_t table) {
    pieces_.clear();
    split_table_row(text_, offset_, line_end_, cells_, pieces_);
    // On false the caller starts a paragraph from this line, which closes the table.
    if (cells_.empty()) {
        return false;
    }
    const std::uint32_t row = tree_.add(BlockKind::table_row, table, offset_);
    tree_[row].end = line_full_end();
    // The row is complete with its line, so it is closed at once and does not go on open_.
    tree_[row].open = false;
    add_table_cells(table, row, offset_, line_end_);
    tree_[table].end = line_full_end();
    return true;
}

// --- definition lists --------------------------------------------------------------------------

std::uint32_t BlockParser::open_definition_list(std::uint32_t paragraph) {
    // Both links are read before the unlink, which takes the paragraph away from its neighbours.
    const std::uint32_t parent = tree_[paragraph].parent;
    const std::uint32_t previous = tree_[paragraph].previous;
    std::uint32_t list = kNone;
    tree_.unlink(paragraph);
    if (previous != kNone && tree_[previous].kind == BlockKind::definition_list) {
        // The title follows a definition list: it continues that list.
        list = previous;
        // The list was closed when its last block ended, so it has to be marked open again.
        tree_[list].open = true;
    } else {
        list = tree_.add(BlockKind::definition_list, parent, tree_[paragraph].start);
    }
    tree_.append_child(list, paragraph);
    // The paragraph changes its kind in place and so keeps its lines as the title's text.
    tree_[paragraph].kind = BlockKind::definition_title;
    // Just the list goes on the stack, not the title. The paragraph must already be off it, since
    // the open blocks form a chain of parents.
    open_.push_back(list);
    return list;
}

}  // namespace tovra::platform::commonmark::detail
