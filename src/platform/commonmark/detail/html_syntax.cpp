/*
 * Recognises raw HTML by scanning bytes, without building a tree. For inline content,
 * scan_inline_html picks a scanner by the byte after the `<`, and that scanner returns the
 * position after the construct or nothing. For blocks, html_block_start turns a line into a
 * condition number, which html_block_ends takes to test whether a line closes the block. The
 * searches for a terminator share the caller's HtmlScanMemo, which holds positions in one text and
 * so must be reset before another text is scanned.
 */
#include "platform/commonmark/detail/html_syntax.hpp"

#include <algorithm>
#include <array>

#include "platform/commonmark/detail/characters.hpp"

namespace tovra::platform::commonmark::detail {

namespace {

// The last entry is empty. A line such as `<>` yields an empty tag name, which would match it if
// name_in did not pass over empty candidates.
constexpr std::array<std::string_view, 63> kBlockTagNames = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul",         "",
};

// Used in two ways: these names open a block by condition 1, and complete_tag_line refuses them as
// opening tags for condition 7.
constexpr std::array<std::string_view, 4> kRawTextTagNames = {"pre", "script", "style", "textarea"};

bool is_whitespace(char c) {
    return is_space_or_tab(c) || is_line_ending(c);
}

std::uint32_t skip_whitespace(std::string_view text, std::uint32_t pos) {
    while (pos < text.size() && is_whitespace(text[pos])) {
        ++pos;
    }
    return pos;
}

// Returns `pos` itself when no name starts there; callers compare the result with the start to
// detect that. scan_attribute_name follows the same convention.
std::uint32_t scan_tag_name(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size() || !is_ascii_letter(text[pos])) {
        return pos;
    }
    ++pos;
    while (pos < text.size() && (is_ascii_alphanumeric(text[pos]) || text[pos] == '-')) {
        ++pos;
    }
    return pos;
}

std::uint32_t scan_attribute_name(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size() ||
        !(is_ascii_letter(text[pos]) || text[pos] == '_' || text[pos] == ':')) {
        return pos;
    }
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos];
        if (!(is_ascii_alphanumeric(c) || c == '_' || c == '.' || c == ':' || c == '-')) {
            break;
        }
        ++pos;
    }
    return pos;
}

// The end of an attribute value at `pos`, or nothing.
std::optional<std::uint32_t> scan_attribute_value(std::string_view text, std::uint32_t pos) {
    if (pos >= text.size()) {
        return std::nullopt;
    }
    const char quote = text[pos];
    if (quote == '"' || quote == '\'') {
        // A quoted value runs to the next quote of the same kind and may hold anything else,
        // including `>` and line endings.
        const auto close = text.find(quote, pos + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        return static_cast<std::uint32_t>(close + 1);
    }
    std::uint32_t end = pos;
    while (end < text.size()) {
        const char c = text[end];
        if (is_whitespace(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' ||
            c == '`') {
            break;
        }
        ++end;
    }
    // An unquoted value needs at least one byte, so `<a b=>` is not a tag.
    if (end == pos) {
        return std::nullopt;
    }
    return end;
}

// Each turn of the loop either ends the tag or reads one attribute. In `<a b=1 c>` from 0, the tag
// name ends at 2, `b` at 4 and its value at 6; `c` ends at 8, where the `>` is found, and 9 is
// returned.
std::optional<std::uint32_t> scan_open_tag(std::string_view text, std::uint32_t pos) {
    // text[pos] == '<'
    std::uint32_t i = scan_tag_name(text, pos + 1);
    if (i == pos + 1) {
        return std::nullopt;
    }
    while (true) {
        const std::uint32_t after_space = skip_whitespace(text, i);
        if (after_space >= text.size()) {
            return std::nullopt;
        }
        if (text[after_space] == '>') {
            return after_space + 1;
        }
        if (text[after_space] == '/') {
            if (after_space + 1 < text.size() && text[after_space + 1] == '>') {
                return after_space + 2;
            }
            return std::nullopt;
        }
        if (after_space == i) {
            return std::nullopt;  // attributes must be separated by whitespace
        }
        const std::uint32_t name_end = scan_attribute_name(text, after_space);
        if (name_end == after_space) {
            return std::nullopt;
        }
        i = name_end;
        // i stays at the end of the name unless an `=` follows. In `<a b c>`, moving it past the
        // space would make the next turn see no whitespace before `c` and refuse the tag.
        const std::uint32_t before_equals = skip_whitespace(text, i);
        if (before_equals < text.size() && text[before_equals] == '=') {
            const auto value_end =
                scan_attribute_value(text, skip_whitespace(text, before_equals + 1));
            if (!value_end) {
                return std::nullopt;
            }
            i = *value_end;
        }
    }
}

std::optional<std::uint32_t> scan_closing_tag(std::string_view text, std::uint32_t pos) {
    // text[pos..] == "</"
    const std::uint32_t name_end = scan_tag_name(text, pos + 2);
    if (name_end == pos + 2) {
        return std::nullopt;
    }
    // A closing tag may have whitespace after its name but no attributes: `</a >` is accepted,
    // `</a b>` is not.
    const std::uint32_t i = skip_whitespace(text, name_end);
    if (i < text.size() && text[i] == '>') {
        return i + 1;
    }
    return std::nullopt;
}

// The end of the first `terminator` at or after `from`, remembering a miss in `no_end_after`.
std::optional<std::uint32_t> scan_to(std::string_view text, std::uint32_t from,
                                     std::string_view terminator, std::uint32_t& no_end_after) {
    // If no terminator follows some position, none follows a later one either. After a miss from
    // 40, a start at 50 fails without a search, while a start at 10 is still searched. Each
    // terminator needs its own memo field, as a miss for one says nothing about the others.
    if (no_end_after != HtmlScanMemo::kUnknown && from >= no_end_after) {
        return std::nullopt;
    }
    const auto found = text.find(terminator, from);
    if (found == std::string_view::npos) {
        no_end_after = std::min(no_end_after, from);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(found + terminator.size());
}

std::optional<std::uint32_t> scan_bang(std::string_view text, std::uint32_t pos,
                                       HtmlScanMemo& memo) {
    // text[pos..] == "<!"
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with("<!--")) {
        // These two short comments are complete in themselves. They must be tested before the
        // search, which starts at pos + 4, after the dashes they close with, and would run on to a
        // later `-->`.
        if (rest.starts_with("<!-->")) {
            return pos + 5;
        }
        if (rest.starts_with("<!--->")) {
            return pos + 6;
        }
        return scan_to(text, pos + 4, "-->", memo.no_comment_end_after);
    }
    if (rest.starts_with("<![CDATA[")) {
        return scan_to(text, pos + 9, "]]>", memo.no_cdata_end_after);
    }
    if (rest.size() > 2 && is_ascii_letter(rest[2])) {
        return scan_to(text, pos + 3, ">", memo.no_declaration_end_after);
    }
    return std::nullopt;
}

bool name_in(std::string_view name, const auto& names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view candidate) {
        return !candidate.empty() && equals_ignoring_case(name, candidate);
    });
}

bool contains_ignoring_case(std::string_view line, std::string_view needle) {
    if (line.size() < needle.size()) {
        return false;
    }
    for (std::size_t i = 0; i + needle.size() <= line.size(); ++i) {
        if (starts_with_ignoring_case(line.substr(i), needle)) {
            return true;
        }
    }
    return false;
}

// The line must start with `<`, which html_block_start has checked. A matching prefix is not
// enough: `<pre>`, `<pre class` and a bare `<pre` count, but `<prefix>` does not, because of the
// byte after the name.
bool raw_text_start(std::string_view line) {
    for (std::string_view name : kRawTextTagNames) {
        if (starts_with_ignoring_case(line.substr(1), name)) {
            const std::size_t after = 1 + name.size();
            if (after == line.size() || is_space_or_tab(line[after]) || line[after] == '>') {
                return true;
            }
        }
    }
    return false;
}

bool block_tag_start(std::string_view line) {
    std::uint32_t start = line.size() > 1 && line[1] == '/' ? 2 : 1;
    std::uint32_t end = start;
    // The name stops at the first byte that is no letter or digit. `<col-x>` therefore yields
    // `col`, and the test of the following byte then rejects it because of the `-`.
    while (end < line.size() && is_ascii_alphanumeric(line[end])) {
        ++end;
    }
    if (!name_in(line.substr(start, end - start), kBlockTagNames)) {
        return false;
    }
    return end == line.size() || is_space_or_tab(line[end]) || line[end] == '>' ||
           line.substr(end).starts_with("/>");
}

// The tag has to open and close on this one line with only blanks after it. The raw text names are
// refused only as opening tags, so `<pre/>`, which raw_text_start does not take, meets no
// condition at all.
bool complete_tag_line(std::string_view line) {
    std::optional<std::uint32_t> end;
    if (line.size() > 1 && line[1] == '/') {
        end = scan_closing_tag(line, 0);
    } else {
        const std::uint32_t name_end = scan_tag_name(line, 1);
        if (name_in(line.substr(1, name_end - 1), kRawTextTagNames)) {
            return false;
        }
        end = scan_open_tag(line, 0);
    }
    return end && is_blank(line.substr(*end));
}

}  // namespace

std::optional<std::uint32_t> scan_inline_html(std::string_view text, std::uint32_t pos,
                                              HtmlScanMemo& memo) {
    // A `<` that is the last byte starts nothing, and the test keeps the read of the next byte in
    // range.
    if (pos + 1 >= text.size()) {
        return std::nullopt;
    }
    const char next = text[pos + 1];
    if (is_ascii_letter(next)) {
        return scan_open_tag(text, pos);
    }
    if (next == '/') {
        return scan_closing_tag(text, pos);
    }
    if (next == '?') {
        // The search starts after the `<?`, so the `?` of `<?>` cannot serve as part of the
        // terminator.
        return scan_to(text, pos + 2, "?>", memo.no_instruction_end_after);
    }
    if (next == '!') {
        return scan_bang(text, pos, memo);
    }
    return std::nullopt;
}

int html_block_start(std::string_view line, bool may_interrupt_paragraph) {
    if (line.size() < 2 || line[0] != '<') {
        return 0;
    }
    if (raw_text_start(line)) {
        return 1;
    }
    if (line.starts_with("<!--")) {
        return 2;
    }
    if (line.starts_with("<?")) {
        return 3;
    }
    if (line.size() > 2 && line[1] == '!' && is_ascii_letter(line[2])) {
        return 4;
    }
    if (line.starts_with("<![CDATA[")) {
        return 5;
    }
    // Must come before condition 7: a line like `<div>` is also a complete tag, and it would
    // otherwise get the wrong number.
    if (block_tag_start(line)) {
        return 6;
    }
    if (may_interrupt_paragraph && complete_tag_line(line)) {
        return 7;
    }
    return 0;
}

bool html_block_ends(std::string_view line, int condition) {
    switch (condition) {
        // Each of the four closing tags ends the block, whichever name opened it: a block opened
        // by `<pre>` also ends at a line with `</style>`.
        case 1:
            return contains_ignoring_case(line, "</pre>") ||
                   contains_ignoring_case(line, "</script>") ||
                   contains_ignoring_case(line, "</style>") ||
                   contains_ignoring_case(line, "</textarea>");
        case 2:
            return line.find("-->") != std::string_view::npos;
        case 3:
            return line.find("?>") != std::string_view::npos;
        case 4:
            return line.find('>') != std::string_view::npos;
        case 5:
            return line.find("]]>") != std::string_view::npos;
        // Blocks of conditions 6 and 7 are not ended by what a line contains, so the answer for
        // them is false.
        default:
            return false;
    }
}

}  // namespace tovra::platform::commonmark::detail
