#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/commonmark/detail/block_tree.hpp"
#include "platform/commonmark/detail/definitions.hpp"
#include "platform/commonmark/detail/html_syntax.hpp"
#include "platform/commonmark/detail/inline_content.hpp"
#include "platform/commonmark/detail/link_syntax.hpp"
#include "platform/commonmark/detail/pod_buffer.hpp"
#include "platform/commonmark/detail/text_arena.hpp"
#include "platform/commonmark/models.hpp"

namespace tovra::platform::commonmark::detail {

enum class InlineKind : std::uint8_t {
    text,
    code,
    inline_html,
    soft_break,
    hard_break,
    footnote_reference,
    open,   // an element starts: emphasis, strong, strikethrough, link, image
    close,  // the element ends
};

// One inline element or text run, positioned in the content's text. The nodes form a linked
// list in document order; emphasis and links insert their open and close nodes into it. A
// paragraph of n bytes may hold about n nodes, so a node stays small: its texts live in a
// separate list of values.
struct InlineNode {
    InlineKind kind = InlineKind::text;
    Container container = Container::emphasis;
    LinkType link_type = LinkType::inline_link;
    bool raw = false;  // text: its value is the content text [start, end)
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t previous = kNone;
    std::uint32_t next = kNone;
    // Index of the node's text in InlineParser::value: for text (unless raw) the value, code
    // the content, inline_html the markup, footnote_reference the label, link and image the
    // destination, followed by the title.
    std::uint32_t value = kNone;
};

// Parses the inline content of one block: code spans, autolinks and raw HTML, escapes and
// character references, line breaks, links and images (brackets matched as they close), and
// emphasis, strong emphasis and strikethrough (delimiter runs matched at the end). All scans
// take linear time: closing backtick runs are looked up in an index of runs, searches for the
// end of HTML constructs and link titles remember their failures, and emphasis keeps a lower
// bound per kind of closer.
//
// A reference link repeats its definition's destination and title, so a short text that uses
// one long definition many times would expand without bound. The references of one document
// expand at most max(text length, kMinimumReferenceExpansion) bytes of destination and title in
// all; a reference beyond that stays literal text, as an undefined one does.
class InlineParser {
  private:
    // The delimiter list is doubly linked through indices of delimiters_, in the order the
    // runs occur. Index 0 is its head and no delimiter, so 0 stands for "none" and is below
    // every delimiter.
    struct Delimiter {
        std::uint32_t node = kNone;
        std::uint32_t original_length = 0;
        std::uint32_t length = 0;
        std::uint32_t previous = 0;
        std::uint32_t next = 0;
        char character = 0;
        bool can_open = false;
        bool can_close = false;
    };

    struct Bracket {
        std::uint32_t node = kNone;
        std::uint32_t position = 0;  // of the '['
        std::uint32_t delimiter_bottom = 0;
        std::uint32_t links_before = 0;
        bool image = false;
        bool bracket_after = false;
    };

  public:
    static constexpr std::uint64_t kMinimumReferenceExpansion = 100000;

    // The lists parsing works in, which keep their room from one parser to the next.
    struct Lists {
        PodBuffer<InlineNode> nodes;
        PodBuffer<std::string_view> values;
        PodBuffer<Delimiter> delimiters;
        PodBuffer<Bracket> brackets;
        // Where the backtick runs of the text start, by length (short runs) or as sorted
        // (length, start) pairs (long runs); built on first need.
        std::vector<std::uint32_t> short_backtick_runs[16];
        std::vector<std::pair<std::uint32_t, std::uint32_t>> long_backtick_runs;
        std::string scratch;
    };

    // The parser works in the lists of `lists` and hands them back when it ends.
    InlineParser(const Options& options, const Definitions& definitions, TextArena& arena,
                 std::uint64_t text_length, Lists& lists);
    InlineParser(const InlineParser&) = delete;
    InlineParser& operator=(const InlineParser&) = delete;
    ~InlineParser();

    void parse(const InlineContent& content);

    const PodBuffer<InlineNode>& nodes() const { return nodes_; }
    std::uint32_t first() const { return head_; }
    std::string_view value(const InlineNode& node) const {
        return node.value == kNone ? std::string_view() : values_[node.value];
    }
    std::string_view title(const InlineNode& node) const {
        return node.value == kNone ? std::string_view() : values_[node.value + 1];
    }

  private:
    struct InlineLink {
        std::uint32_t end = 0;
        RawSpan destination;
        std::optional<RawSpan> title;
    };

    // --- nodes ---
    InlineNode& add(InlineKind kind, std::uint32_t start, std::uint32_t end) {
        const auto index = static_cast<std::uint32_t>(nodes_.size());
        InlineNode& node = nodes_.emplace_back();
        node.kind = kind;
        node.start = start;
        node.end = end;
        node.previous = tail_;
        if (tail_ == kNone) {
            head_ = index;
        } else {
            nodes_[tail_].next = index;
        }
        tail_ = index;
        return node;
    }
    // A new node linked in after / before `anchor`, its other fields at their defaults. Nodes
    // are filled where they lie rather than copied in: a copy of fields just written reads
    // them back wider than they were stored, which stalls until the stores complete.
    InlineNode& insert_after(std::uint32_t anchor);
    InlineNode& insert_before(std::uint32_t anchor);
    void unlink(std::uint32_t node);
    void flush_text(std::uint32_t end) {
        if (end > text_start_) {
            add(InlineKind::text, text_start_, end).raw = true;
        }
        text_start_ = end;
    }
    void add_decoded(std::uint32_t start, std::uint32_t end, std::string_view value);
    std::uint32_t add_value(std::string_view value);
    std::string_view stable(std::uint32_t start, std::uint32_t end);
    std::string_view decoded(RawSpan span);

    // --- constructs (inline_parser.cpp) ---
    void line_ending(std::uint32_t& pos);
    bool backslash(std::uint32_t& pos);
    bool entity(std::uint32_t& pos);
    bool code_span(std::uint32_t& pos);
    bool angle_bracket(std::uint32_t& pos);
    void delimiter_run(std::uint32_t& pos);
    void open_bracket(std::uint32_t& pos, bool image);
    void close_bracket(std::uint32_t& pos);
    void index_backtick_runs();
    std::optional<std::uint32_t> closing_backticks(std::uint32_t length, std::uint32_t from);
    // Fills a fresh `link` in place: a link returned whole was read back wider than written.
    bool inline_link(std::uint32_t paren, InlineLink& link);
    bool footnote_reference(std::uint32_t close);
    void make_link(LinkType type, std::string_view destination, std::string_view title,
                   std::uint32_t end);
    bool shortcut_label_valid(const Bracket& opener, std::uint32_t close) const;
    const LinkDefinition* expand_reference(std::string_view label);

    // --- emphasis (emphasis.cpp) ---
    void remove_delimiter(std::uint32_t index);
    void process_emphasis(std::uint32_t bottom);
    std::uint32_t find_opener(std::uint32_t closer, std::uint32_t bottom,
                              std::uint32_t openers_bottom) const;
    void match_delimiters(std::uint32_t opener, std::uint32_t closer);

    Options options_;
    const Definitions& definitions_;
    TextArena& arena_;

    const InlineContent* content_ = nullptr;
    std::string_view text_;
    std::uint32_t text_start_ = 0;

    PodBuffer<InlineNode> nodes_;
    PodBuffer<std::string_view> values_;
    std::uint32_t head_ = kNone;
    std::uint32_t tail_ = kNone;

    PodBuffer<Delimiter> delimiters_;
    std::uint32_t delimiter_top_ = 0;
    PodBuffer<Bracket> brackets_;
    std::uint32_t links_formed_ = 0;
    // Bytes of destination and title that references may still expand in this document.
    std::uint64_t reference_bytes_left_ = 0;

    std::vector<std::uint32_t> short_backtick_runs_[16];
    std::vector<std::pair<std::uint32_t, std::uint32_t>> long_backtick_runs_;
    bool backtick_runs_ready_ = false;

    HtmlScanMemo html_memo_;
    // Per title quote (", ', parenthesis): from where on no closing quote exists.
    std::uint32_t no_title_end_after_[3] = {};

    std::string scratch_;
    Lists& lists_;
};

}  // namespace tovra::platform::commonmark::detail
