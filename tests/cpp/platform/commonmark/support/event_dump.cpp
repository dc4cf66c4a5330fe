/*
 * Turns the event stream of a Markdown text into lines that tests can compare as strings.
 * dump_events() runs a parser to its end and writes one line per event: the name from
 * event_name(), a space, and the source bytes of the event's range.
 */
#include "event_dump.hpp"

#include "platform/commonmark/parser.hpp"

namespace tovra::platform::commonmark::testing {

namespace {

std::string_view container_name(Container container) {
    // Indexed by the enumerator's value with no bounds check, so the order must follow Container
    // exactly; a container added there needs its name at the same place here.
    static constexpr std::string_view kNames[] = {
        "paragraph",
        "heading",
        "block_quote",
        "code_block",
        "html_block",
        "list",
        "item",
        "footnote_definition",
        "definition_list",
        "definition_title",
        "definition",
        "table",
        "table_head",
        "table_row",
        "table_cell",
        "emphasis",
        "strong",
        "strikethrough",
        "link",
        "image",
    };
    return kNames[static_cast<int>(container)];
}

}  // namespace

std::string event_name(const Event& event) {
    switch (event.kind) {
        case EventKind::start:
            return "start " + std::string(container_name(event.container));
        case EventKind::end:
            return "end " + std::string(container_name(event.container));
        case EventKind::text:
            return "text";
        case EventKind::code:
            return "code";
        case EventKind::html:
            return "html";
        case EventKind::inline_html:
            return "inline_html";
        case EventKind::footnote_reference:
            return "footnote_reference";
        case EventKind::soft_break:
            return "soft_break";
        case EventKind::hard_break:
            return "hard_break";
        case EventKind::rule:
            return "rule";
        case EventKind::task_list_marker:
            return "task_list_marker";
    }
    // Reached only by a kind that no case lists.
    return "?";
}

std::vector<std::string> dump_events(std::string_view markdown, const Options& options) {
    std::vector<std::string> lines;
    Parser parser(markdown, options);
    while (const Event* event = parser.next()) {
        const Range range = event->range;
        // The space is written even when the range is empty, so a search for name plus space finds
        // each event.
        std::string line = event_name(*event) + " ";
        // Escaping line feeds keeps an event on one line: a soft break reads "soft_break \n" with
        // a backslash and an n. Other bytes are copied unchanged.
        for (char c : markdown.substr(range.start, range.end - range.start)) {
            line += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace tovra::platform::commonmark::testing
