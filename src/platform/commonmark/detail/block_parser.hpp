#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/commonmark/detail/block_tree.hpp"
#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/definitions.hpp"
#include "platform/commonmark/detail/inline_content.hpp"
#include "platform/commonmark/detail/tables.hpp"
#include "platform/commonmark/detail/text_arena.hpp"
#include "platform/commonmark/models.hpp"
#include "platform/commonmark/parser.hpp"

namespace tovra::platform::commonmark::detail {

// Reads the block structure of a whole text into a BlockTree, line by line: each line first
// continues the open blocks it can, then may open new blocks, and what is left is added to the
// innermost open leaf (or to a paragraph lazily, across containers that did not continue).
// Link reference definitions and footnote labels are collected on the way.
class BlockParser {
  public:
    // The lists the block pass works in, which keep their room from one parser to the next.
    struct Lists {
        std::vector<std::uint32_t> open;
        InlineContent content;
        std::vector<Piece> pieces;
        std::vector<Piece> definition_pieces;
        std::vector<TableCell> cells;
        std::vector<Alignment> alignments;
        std::string scratch;
    };

    // The parser works in the lists of `lists` and hands them back when it ends.
    BlockParser(std::string_view text, const Options& options, BlockTree& tree,
                Definitions& definitions, TextArena& arena, Lists& lists);
    BlockParser(const BlockParser&) = delete;
    BlockParser& operator=(const BlockParser&) = delete;
    ~BlockParser();

    void parse();

  private:
    enum class Continuation { matched, failed, line_done };
    enum class Start { none, container, leaf, line_done };

    // --- the current line (block_parser.cpp) ---
    void read_line(std::uint32_t start);
    void find_next_nonspace() {
        if (offset_ != scanned_offset_ || column_ != scanned_column_) {
            scan_next_nonspace();
        }
    }
    void scan_next_nonspace();
    void advance_next_nonspace() {
        offset_ = next_nonspace_;
        column_ = next_nonspace_column_;
        partially_consumed_tab_ = false;
    }
    void advance_offset(std::uint32_t count, bool columns);
    char peek(std::uint32_t pos) const { return pos < line_end_ ? text_[pos] : '\0'; }
    bool at_line_end(std::uint32_t pos) const { return pos >= line_end_; }
    std::uint32_t line_full_end() const { return line_end_ + line_ending_; }
    // Whether the line from `pos` on holds nothing but '-', ':', '|', spaces and tabs.
    bool holds_only_rule_bytes(std::uint32_t pos) const {
        for (; pos < line_end_; ++pos) {
            const char c = text_[pos];
            if (c != '-' && c != ':' && c != '|' && !is_space_or_tab(c)) {
                return false;
            }
        }
        return true;
    }
    std::string_view rest_of_line(std::uint32_t pos) const {
        return pos < line_end_ ? text_.substr(pos, line_end_ - pos) : std::string_view();
    }

    // --- the line loop (block_parser.cpp) ---
    void process_line();
    std::size_t skip_blank_continuations();
    Continuation continue_block(std::uint32_t block);
    // An item or a definition.
    Continuation continue_item(Block& item);
    Continuation continue_fenced_code(std::uint32_t block);
    void add_text_to(std::uint32_t container);
    void add_line(std::uint32_t leaf);
    void add_paragraph_line(std::uint32_t paragraph);
    std::uint32_t add_child(BlockKind kind, std::uint32_t start);
    void close_unmatched() {
        if (!all_closed_) {
            close_to(matched_);
            all_closed_ = true;
        }
    }
    void close_to(std::size_t depth);
    void finalize(std::uint32_t block);
    void finalize_paragraph(std::uint32_t paragraph);
    void finalize_indented_code(std::uint32_t block);
    void finalize_list(std::uint32_t list);
    void finalize_definition(std::uint32_t definition);
    bool blank_line_between(std::uint32_t end, std::uint32_t start) const;
    std::uint32_t gap_end(const Block& block) const;
    std::uint32_t tip() const { return open_.back(); }
    bool can_nest(std::uint32_t levels) const {
        return open_.size() + levels <= Parser::kMaxBlockNesting;
    }

    // --- block starts (block_starts.cpp) ---
    Start try_starts(std::uint32_t& container);
    Start start_by_marker(std::uint32_t& container);
    Start start_block_quote(std::uint32_t& container);
    Start start_atx_heading(std::uint32_t& container);
    Start start_fenced_code(std::uint32_t& container);
    Start start_html_block(std::uint32_t& container);
    Start start_setext_heading(std::uint32_t& container);
    Start start_thematic_break(std::uint32_t& container);
    Start start_list_item(std::uint32_t& container);
    Start start_indented_code(std::uint32_t& container);
    Start start_table(std::uint32_t& container);
    Start start_footnote_definition(std::uint32_t& container);
    Start start_definition(std::uint32_t& container);
    Start start_task_marker(std::uint32_t item);
    std::uint32_t list_padding(std::uint32_t marker_length, bool space_required);

    // --- extensions and leaf contents (block_extensions.cpp) ---
    void add_table_cells(std::uint32_t table, std::uint32_t row, std::uint32_t start,
                         std::uint32_t end);
    bool add_body_row(std::uint32_t table);
    std::uint32_t open_definition_list(std::uint32_t paragraph);
    void set_atx_content(std::uint32_t heading, std::uint32_t start, std::uint32_t end);
    std::uint32_t take_heading_attributes(std::uint32_t heading, std::uint32_t start,
                                          std::uint32_t end);
    std::uint32_t trim_end(std::uint32_t start, std::uint32_t end) const;
    void move_task_to_item(std::uint32_t block);

    // --- link reference definitions (block_parser.cpp) ---
    void extract_link_definitions(std::uint32_t paragraph);
    void paragraph_pieces(const Block& paragraph, std::vector<Piece>& pieces) const;

    std::string_view text_;
    Options options_;
    BlockTree& tree_;
    Definitions& definitions_;
    TextArena& arena_;

    // Whether a carriage return occurs at all (most texts use line feeds alone).
    bool has_carriage_returns_ = false;
    // Current line: content [line_start_, line_end_), then line_ending_ bytes.
    std::uint32_t line_start_ = 0;
    std::uint32_t line_end_ = 0;
    std::uint32_t line_ending_ = 0;
    // Cursor on the line: byte offset and visual column (tabs stop every 4 columns). The
    // offset and the column are stored apart on purpose, and so are the two halves of the
    // scanned cursor: side by side, the compiler reads each pair as one 8-byte word, and such a
    // read of two 4-byte values written just before waits until both writes complete.
    std::uint32_t offset_ = 0;
    bool partially_consumed_tab_ = false;
    std::uint32_t column_ = 0;
    std::uint32_t next_nonspace_ = 0;
    // The cursor find_next_nonspace last looked from (offset, column); the result stands until
    // the cursor moves.
    std::uint32_t scanned_offset_ = kNone;
    std::uint32_t next_nonspace_column_ = 0;
    std::uint32_t scanned_column_ = 0;
    std::uint32_t indent_ = 0;
    bool indented_ = false;
    bool blank_ = false;

    // Open blocks from the document down; the first `matched_` continued the current line.
    std::vector<std::uint32_t> open_;
    std::size_t matched_ = 1;
    bool all_closed_ = true;
    // The leading open blocks (after the document) known to pass blank lines: there are
    // `blank_run_`, the last is `blank_run_top_`, the first item or definition among them is at
    // `blank_run_mover_` and the first footnote definition at `blank_run_footnote_` (0 for none).
    std::size_t blank_run_ = 0;
    std::uint32_t blank_run_top_ = kNone;
    std::size_t blank_run_mover_ = 0;
    std::size_t blank_run_footnote_ = 0;

    InlineContent content_;
    // The split of a table row into cells (kept while blocks close) and the pieces of a
    // paragraph read for link reference definitions.
    std::vector<Piece> pieces_;
    std::vector<Piece> definition_pieces_;
    std::vector<TableCell> cells_;
    std::vector<Alignment> alignments_;
    // The empty cells that rows shorter than their table's header may still be given: as many
    // in all as the text has bytes, so that a wide header over many short rows makes cells in
    // proportion to the text rather than rows times columns.
    std::uint32_t padding_left_ = 0;
    std::string scratch_;
    Lists& lists_;
};

}  // namespace tovra::platform::commonmark::detail
