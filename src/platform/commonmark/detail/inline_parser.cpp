/*
 * Turns the text of one content into a list of nodes linked by index. parse jumps between bytes
 * that may be special and calls a handler for each. A handler either takes a construct, flushing
 * the pending text that began at text_start_, adding its nodes and moving pos and text_start_ past
 * it, or declines, and the byte joins the pending text. Brackets and delimiter runs go on stacks
 * first and are settled when a bracket closes or the text ends. The working vectors are borrowed
 * from a Lists until the parser is destroyed, so two live parsers must not share one.
 */
#include "platform/commonmark/detail/inline_parser.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "platform/commonmark/detail/autolinks.hpp"
#include "platform/commonmark/detail/characters.hpp"
#include "platform/commonmark/detail/entities.hpp"
#include "platform/commonmark/detail/escapes.hpp"
#include "platform/commonmark/detail/special_scan.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// The UTF-8 form of U+FFFD.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
// Lies beyond the positions in a text, so a memo holding it blocks no attempt.
constexpr std::uint32_t kNoEnd = std::numeric_limits<std::uint32_t>::max();

std::array<bool, 256> special_characters(bool strikethrough) {
    std::array<bool, 256> table{};
    // The characters are read as unsigned, since a negative value could not index the table. The
    // explicit length leaves out the terminating zero; the zero byte gets its own entry below.
    for (unsigned char c : std::string_view("\n\r\\`&<*_[]!", 11)) {
        table[c] = true;
    }
    table[0] = true;
    table[static_cast<unsigned char>('~')] = strikethrough;
    return table;
}

}  // namespace

// Moves the vectors out of `lists` so that their memory is used again instead of allocated anew.
// The budget for expanded references is the text length, but at least kMinimumReferenceExpansion,
// so that a short text can still use a long definition.
InlineParser::InlineParser(const Options& options, const Definitions& definitions, TextArena& arena,
                           std::uint64_t text_length, Lists& lists)
    : options_(options),
      definitions_(definitions),
      arena_(arena),
      nodes_(std::move(lists.nodes)),
      values_(std::move(lists.values)),
      delimiters_(std::move(lists.delimiters)),
      brackets_(std::move(lists.brackets)),
      reference_bytes_left_(std::max(text_length, kMinimumReferenceExpansion)),
      long_backtick_runs_(std::move(lists.long_backtick_runs)),
      scratch_(std::move(lists.scratch)),
      lists_(lists) {
    for (std::size_t i = 0; i < std::size(short_backtick_runs_); ++i) {
        short_backtick_runs_[i] = std::move(lists.short_backtick_runs[i]);
    }
}

// Hands the vectors back to the Lists with their contents. The leftovers do no harm to a next
// parser, because parse clears the nodes, values and stacks before use and the backtick lists are
// cleared when they are indexed.
InlineParser::~InlineParser() {
    lists_.nodes = std::move(nodes_);
    lists_.values = std::move(values_);
    lists_.delimiters = std::move(delimiters_);
    lists_.brackets = std::move(brackets_);
    for (std::size_t i = 0; i < std::size(short_backtick_runs_); ++i) {
        lists_.short_backtick_runs[i] = std::move(short_backtick_runs_[i]);
    }
    lists_.long_backtick_runs = std::move(long_backtick_runs_);
    lists_.scratch = std::move(scratch_);
}

// May be called again for another content: all state tied to one text is reset here.
// reference_bytes_left_ is left alone on purpose, as its budget covers all the texts of this
// parser. The content must stay alive and unchanged during the call, since text_ and content_
// refer to it.
void InlineParser::parse(const InlineContent& content) {
    static const std::array<bool, 256> kPlain = special_characters(false);
    static const std::array<bool, 256> kWithTildes = special_characters(true);
    const std::array<bool, 256>& special = options_.strikethrough ? kWithTildes : kPlain;

    content_ = &content;
    text_ = content.text();
    // Spaces and tabs at the end of the content are dropped. Cutting at the back leaves data() in
    // place, so positions and content.readable() still hold.
    while (!text_.empty() && is_space_or_tab(text_.back())) {
        text_.remove_suffix(1);
    }
    nodes_.clear();
    values_.clear();
    head_ = tail_ = kNone;
    delimiters_.clear();
    // An entry at index 0 that stands for no run: delimiter_top_ == 0 means an empty stack, and 0
    // serves as the bottom for the final process_emphasis.
    delimiters_.emplace_back();
    delimiter_top_ = 0;
    brackets_.clear();
    links_formed_ = 0;
    backtick_runs_ready_ = false;
    // These memos hold positions in the previous text and would wrongly refuse constructs in this
    // one.
    html_memo_ = {};
    std::fill(std::begin(no_title_end_after_), std::end(no_title_end_after_), kNoEnd);

    const auto size = static_cast<std::uint32_t>(text_.size());
    const std::size_t readable = content.readable();
    const char* const data = text_.data();
    std::uint32_t pos = 0;
    text_start_ = 0;
    while (true) {
        pos = next_candidate(text_, readable, pos, special);
        // The scan may read past the text into readable bytes, so a position at or after the end
        // means that nothing is left.
        if (pos >= size) {
            break;
        }
        // The scan may stop at bytes that need nothing (a tab, a caret, tildes without
        // strikethrough): the switch passes over them, with no look-up in the table first.
        bool literal = false;
        // A handler that declines must leave pos on the last byte it rejects, because the step at
        // the end of the loop passes exactly one byte.
        switch (data[pos]) {
            case '\n':
            case '\r':
                line_ending(pos);
                break;
            case '\\':
                literal = !backslash(pos);
                break;
            case '&':
                literal = !entity(pos);
                break;
            case '`':
                literal = !code_span(pos);
                break;
            case '<':
                literal = !angle_bracket(pos);
                break;
            case '~':
                if (!options_.strikethrough) {
                    literal = true;
                    break;
                }
                delimiter_run(pos);
                break;
            case '*':
            case '_':
                delimiter_run(pos);
                break;
            case '[':
                open_bracket(pos, false);
                break;
            case '!':
                if (pos + 1 < size && text_[pos + 1] == '[') {
                    open_bracket(pos, true);
                } else {
                    literal = true;
                }
                break;
            case ']':
                close_bracket(pos);
                break;
            case '\0':
                flush_text(pos);
                // The node covers the one zero byte in the source, while its value is the
                // three-byte replacement.
                add_decoded(pos, pos + 1, kReplacementCharacter);
                ++pos;
                break;
            default:
                literal = true;
                break;
        }
        if (literal) {
            ++pos;
        }
    }
    // Brackets still open at this point need no work: their nodes were added as text. The last
    // text run must be in the list before emphasis is settled.
    flush_text(size);
    process_emphasis(0);
}

// --- nodes -------------------------------------------------------------------------------------

InlineNode& InlineParser::insert_after(std::uint32_t anchor) {
    // Nodes are appended and not erased during a parse, so an index stays good throughout. The
    // returned reference lasts only until the next node is added, which may move them all.
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    InlineNode& node = nodes_.emplace_back();
    const std::uint32_t next = nodes_[anchor].next;
    node.previous = anchor;
    node.next = next;
    if (next == kNone) {
        tail_ = index;
    } else {
        nodes_[next].previous = index;
    }
    nodes_[anchor].next = index;
    return node;
}

InlineNode& InlineParser::insert_before(std::uint32_t anchor) {
    const std::uint32_t previous = nodes_[anchor].previous;
    // Only a new head needs separate handling; elsewhere this is an insertion after the previous
    // node. tail_ cannot change, since the anchor follows the new node.
    if (previous != kNone) {
        return insert_after(previous);
    }
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    InlineNode& node = nodes_.emplace_back();
    node.next = anchor;
    nodes_[anchor].previous = index;
    head_ = index;
    return node;
}

// Takes the node out of the chain but leaves it in nodes_, so that the indices held by brackets
// and other nodes do not shift.
void InlineParser::unlink(std::uint32_t index) {
    InlineNode& node = nodes_[index];
    if (node.previous == kNone) {
        head_ = node.next;
    } else {
        nodes_[node.previous].next = node.next;
    }
    if (node.next == kNone) {
        tail_ = node.previous;
    } else {
        nodes_[node.next].previous = node.previous;
    }
    node.previous = node.next = kNone;
}

// Adds a text node whose value differs from the source it covers. Pending text must be flushed
// first, as text_start_ jumps to `end`; pos is left for the caller to move.
void InlineParser::add_decoded(std::uint32_t start, std::uint32_t end, std::string_view value) {
    const std::uint32_t index = add_value(value);
    add(InlineKind::text, start, end).value = index;
    text_start_ = end;
}

// Indices are handed out in order, so two calls in a row give neighbouring slots, which make_link
// and angle_bracket use for a destination and its title.
std::uint32_t InlineParser::add_value(std::string_view value) {
    const auto index = static_cast<std::uint32_t>(values_.size());
    values_.push_back(value);
    return index;
}

std::string_view InlineParser::stable(std::uint32_t start, std::uint32_t end) {
    return content_->stable(start, end, arena_);
}

std::string_view InlineParser::decoded(RawSpan span) {
    const std::string_view raw = text_.substr(span.start, span.end - span.start);
    // scratch_ is reused by later calls, so a changed text is stored in the arena. When nothing
    // was unescaped, the span itself is taken.
    return unescape(raw, scratch_) ? arena_.store(scratch_) : stable(span.start, span.end);
}

// --- line endings, escapes, references ---------------------------------------------------------

void InlineParser::line_ending(std::uint32_t& pos) {
    std::uint32_t spaces = 0;
    // Stops at text_start_, so that spaces already covered by an earlier node are not taken again.
    // Tabs do not count towards a hard break.
    while (pos - spaces > text_start_ && text_[pos - spaces - 1] == ' ') {
        ++spaces;
    }
    flush_text(pos - spaces);
    const std::uint32_t length = line_ending_length(text_, pos);
    // In `ab`, two spaces and a newline, pos is 4 and spaces is 2: the text ends at 2 and the hard
    // break covers [2,5). A single space is left out of the text as well, but the soft break
    // starts at the line ending.
    if (spaces >= 2) {
        add(InlineKind::hard_break, pos - spaces, pos + length);
    } else {
        add(InlineKind::soft_break, pos, pos + length);
    }
    pos += length;
    // Indentation of the next line belongs to no node.
    while (pos < text_.size() && is_space_or_tab(text_[pos])) {
        ++pos;
    }
    text_start_ = pos;
}

bool InlineParser::backslash(std::uint32_t& pos) {
    const std::uint32_t next = pos + 1;
    // A backslash at the very end, or before a byte that is neither punctuation nor a line ending,
    // stays literal.
    if (next >= text_.size()) {
        return false;
    }
    if (is_line_ending(text_[next])) {
        flush_text(pos);
        const std::uint32_t length = line_ending_length(text_, next);
        add(InlineKind::hard_break, pos, next + length);
        pos = next + length;
        while (pos < text_.size() && is_space_or_tab(text_[pos])) {
            ++pos;
        }
        text_start_ = pos;
        return true;
    }
    if (!is_ascii_punctuation(text_[next])) {
        return false;
    }
    flush_text(pos);
    // The node covers both bytes but its value is only the second: `\*` at 3 gives the span [3,5)
    // and the value from [4,5). As pos passes both, the escaped byte is not read as markup.
    add_decoded(pos, next + 1, stable(next, next + 1));
    pos = next + 1;
    return true;
}

bool InlineParser::entity(std::uint32_t& pos) {
    const auto reference = read_character_reference(text_.substr(pos), scratch_);
    if (!reference) {
        return false;
    }
    const bool numeric = text_[pos + 1] == '#';
    flush_text(pos);
    add_decoded(pos, pos + reference->length,
                numeric ? arena_.store(reference->text) : reference->text);
    pos += reference->length;
    return true;
}

// --- code spans --------------------------------------------------------------------------------

void InlineParser::index_backtick_runs() {
    // Sorts the runs of the whole text by length. The scan goes from left to right, so each short
    // list is already in ascending order, as lower_bound needs; the long runs are pairs of length
    // and start and are sorted at the end.
    for (auto& starts : short_backtick_runs_) {
        starts.clear();
    }
    long_backtick_runs_.clear();
    for (auto found = text_.find('`'); found != std::string_view::npos;) {
        const auto start = static_cast<std::uint32_t>(found);
        auto end = start;
        while (end < text_.size() && text_[end] == '`') {
            ++end;
        }
        const std::uint32_t length = end - start;
        if (length < std::size(short_backtick_runs_)) {
            short_backtick_runs_[length].push_back(start);
        } else {
            long_backtick_runs_.emplace_back(length, start);
        }
        found = text_.find('`', end);
    }
    std::sort(long_backtick_runs_.begin(), long_backtick_runs_.end());
}

// Returns the start of the first run of exactly `length` backticks at or after `from`. Longer and
// shorter runs do not close a span.
std::optional<std::uint32_t> InlineParser::closing_backticks(std::uint32_t length,
                                                             std::uint32_t from) {
    if (!backtick_runs_ready_) {
        // Until a run fails to close, the closer is looked for as the next run: each such look
        // covers bytes no other look covers, as the span it finds is taken whole, and the first
        // run of another length indexes every run for the looks after it.
        const std::size_t next = text_.find('`', from);
        // With no backtick left there will be no further look in this text, so no index is built.
        if (next == std::string_view::npos) {
            return std::nullopt;
        }
        std::size_t end = next;
        while (end < text_.size() && text_[end] == '`') {
            ++end;
        }
        if (end - next == length) {
            return static_cast<std::uint32_t>(next);
        }
        // In "`a``b`" the look from 1 meets a run of two at 2 and builds the index: length 1
        // starts at 0 and 5, length 2 at 2. The search for length 1 from 1 then gives 5.
        backtick_runs_ready_ = true;
        index_backtick_runs();
    }
    if (length < std::size(short_backtick_runs_)) {
        const auto& starts = short_backtick_runs_[length];
        const auto found = std::lower_bound(starts.begin(), starts.end(), from);
        return found == starts.end() ? std::nullopt : std::optional<std::uint32_t>(*found);
    }
    // Pairs compare by length first. When no run of this length starts at or after `from`, the
    // search lands on a longer one or on the end, hence the test of the length.
    const auto found = std::lower_bound(long_backtick_runs_.begin(), long_backtick_runs_.end(),
                                        std::make_pair(length, from));
    if (found == long_backtick_runs_.end() || found->first != length) {
        return std::nullopt;
    }
    return found->second;
}

bool InlineParser::code_span(std::uint32_t& pos) {
    std::uint32_t after = pos;
    while (after < text_.size() && text_[after] == '`') {
        ++after;
    }
    const std::uint32_t length = after - pos;
    const auto close = closing_backticks(length, after);
    if (!close) {
        pos = after - 1;  // the whole run is literal; the caller steps past its last backtick
        return false;
    }
    // Line endings become spaces; one space is stripped from each end when both ends have one
    // and the content is not all spaces.
    std::uint32_t start = after;
    std::uint32_t end = *close;
    const std::string_view raw = text_.substr(start, end - start);
    const bool has_line_ending = contains_line_ending(raw);
    std::string_view value;
    if (!has_line_ending) {
        if (end - start >= 2 && text_[start] == ' ' && text_[end - 1] == ' ' &&
            raw.find_first_not_of(' ') != std::string_view::npos) {
            ++start;
            --end;
        }
        // Without line endings the content needs no rewriting and can often remain a view of the
        // source.
        value = stable(start, end);
    } else {
        scratch_.clear();
        for (std::uint32_t i = 0; i < raw.size(); ++i) {
            // The `\r` of a `\r\n` pair is skipped and its `\n` becomes the space, so the pair
            // yields one space rather than two.
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
                continue;
            }
            scratch_.push_back(is_line_ending(raw[i]) ? ' ' : raw[i]);
        }
        // Done after the conversion, so that line endings at the edges count as spaces: a newline,
        // `a` and a newline become ` a ` and then `a`.
        if (scratch_.size() >= 2 && scratch_.front() == ' ' && scratch_.back() == ' ' &&
            scratch_.find_first_not_of(' ') != std::string::npos) {
            scratch_ = scratch_.substr(1, scratch_.size() - 2);
        }
        value = arena_.store(scratch_);
    }
    flush_text(pos);
    const std::uint32_t index = add_value(value);
    // The node covers both backtick runs; the closing one has the same length as the opening one.
    add(InlineKind::code, pos, *close + length).value = index;
    pos = *close + length;
    text_start_ = pos;
    return true;
}

// --- autolinks and raw HTML --------------------------------------------------------------------

bool InlineParser::angle_bracket(std::uint32_t& pos) {
    if (const auto autolink = scan_autolink(text_, pos)) {
        // Flushing waits until a construct is certain, so a `<` that starts nothing stays within
        // the running text.
        flush_text(pos);
        const std::uint32_t end = autolink->end;
        const LinkType type = autolink->email ? LinkType::email : LinkType::autolink;
        const std::uint32_t index = add_value(stable(pos + 1, end - 1));
        // Fills the title's slot after the destination, as make_link does, since an autolink has
        // no title.
        add_value({});
        const auto add_element = [&](InlineKind kind) {
            InlineNode& node = add(kind, pos, end);
            node.container = Container::link;
            node.link_type = type;
            node.value = index;
        };
        // The opening and closing nodes both cover the whole `<...>`, and the text between them
        // covers the inside without the brackets.
        add_element(InlineKind::open);
        add(InlineKind::text, pos + 1, end - 1).raw = true;
        add_element(InlineKind::close);
        pos = end;
        text_start_ = end;
        return true;
    }
    const auto end = scan_inline_html(text_, pos, html_memo_);
    if (!end) {
        return false;
    }
    flush_text(pos);
    const std::uint32_t index = add_value(stable(pos, *end));
    add(InlineKind::inline_html, pos, *end).value = index;
    pos = *end;
    text_start_ = pos;
    return true;
}

}  // namespace tovra::platform::commonmark::detail
