#pragma once

#include <cstdint>

namespace tovra::platform::commonmark {

// What an event says about the document.
enum class EventKind : std::uint8_t {
    start,               // an element opens; `container` names it
    end,                 // the element opened last closes; `container` names it
    text,                // literal text, escapes and character references resolved
    code,                // an inline code span; `text` is its content
    html,                // one line of an HTML block
    inline_html,         // raw HTML inside a paragraph, heading or cell
    footnote_reference,  // `[^label]` with a matching definition; `label` as written
    soft_break,          // a line ending inside a paragraph
    hard_break,          // a line ending after two spaces or a backslash
    rule,                // a thematic break
    task_list_marker,    // `[ ]`, `[x]` or `[X]` opening a list item; `checked`
};

// The elements that open and close.
enum class Container : std::uint8_t {
    paragraph,
    heading,
    block_quote,
    code_block,
    html_block,
    list,
    item,
    footnote_definition,
    definition_list,
    definition_title,
    definition,
    table,
    table_head,
    table_row,
    table_cell,
    emphasis,
    strong,
    strikethrough,
    link,
    image,
};

// How a link or image names its destination.
enum class LinkType : std::uint8_t {
    inline_link,  // [text](destination "title")
    reference,    // [text][label]
    collapsed,    // [text][]
    shortcut,     // [text]
    autolink,     // <scheme:address>
    email,        // <user@host>
};

enum class CodeBlockKind : std::uint8_t { indented, fenced };

enum class Alignment : std::uint8_t { none, left, center, right };

// The kind of a block quote that opens with an alert tag such as `[!NOTE]`.
enum class AlertKind : std::uint8_t { none, note, tip, important, warning, caution };

}  // namespace tovra::platform::commonmark
