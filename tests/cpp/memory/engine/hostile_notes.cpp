/*
 * Builds Markdown notes in shapes that are awkward for a parser, such as deep nesting, long runs
 * and constructs that are opened and never closed, with one ordinary shape beside them. A
 * generator takes a wanted size in bytes and returns the text, mostly the fixed title and one
 * short unit repeated through note or repeat. The table at the end pairs generators with names and
 * hostile_shapes hands it out, so a new shape needs both a function and an entry. Sizes are
 * approximate, since units are never cut.
 */
#include "hostile_notes.hpp"

#include <string_view>

namespace tovra::memory::testing {
namespace {

// The blank line ends the heading, so the first unit starts a block of its own. These 16 bytes
// count towards the size in note, but come on top of what a direct call of repeat is asked for.
constexpr std::string_view kTitle = "# Hostile note\n\n";

// `unit` repeated until the text holds at least `size` bytes.
std::string repeat(std::string_view unit, std::size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    // Only whole units are added, so the result can run over: a 5-byte unit asked for 84 bytes
    // gives 85. The unit must not be empty, or the loop would not end for a size above 0.
    while (text.size() < size) {
        text += unit;
    }
    return text;
}

// The title, then `unit` repeated up to about `size` bytes in all.
std::string note(std::string_view unit, std::size_t size) {
    // The check keeps the unsigned subtraction from wrapping: a size of 16 or less gives the title
    // alone, while 100 leaves 84 bytes for the units.
    return std::string(kTitle) + repeat(unit, size > kTitle.size() ? size - kTitle.size() : 0);
}

// Both parts get size/2 bytes, but the closing unit is two bytes long, so only about half of the
// brackets are closed: size 100 gives 50 openers and 25 closers.
std::string half(std::size_t size) {
    return std::string(kTitle) + repeat("[", size / 2) + repeat("a]", size / 2);
}

std::string deep_emphasis(std::size_t size) {
    return std::string(kTitle) + repeat("*", size / 2) + "a" + repeat("*", size / 2);
}

std::string backtick_runs(std::size_t size) {
    std::string text(kTitle);
    // No two runs have the same length, so none can close a code span opened by another. Each run
    // is one longer than the last, so their count rises with the square root of the size: 10000
    // bytes hold about 140.
    for (std::size_t length = 1; text.size() < size; ++length) {
        text += std::string(length, '`') + "a";
    }
    return text;
}

std::string nested_lists_then_blank_lines(std::size_t size) {
    // The nesting is fixed at 400 bytes, or 200 levels, and only the number of blank lines after
    // it grows with the size.
    return std::string(kTitle) + repeat("- ", 400) + "a\n" + repeat("\n", size);
}

std::string reference_links(std::size_t size) {
    return std::string(kTitle) + "[a]: /u\n\n" + repeat("[a] [b][a] ", size);
}

std::string footnote_references(std::size_t size) {
    return std::string(kTitle) + "[^a]: x\n\n" + repeat("[^a]", size);
}

// A header row of size/8 columns, its delimiter row, then size/4 rows of one cell each: the
// cells the rows leave out are what grows with the square of the size.
std::string padded_table(std::size_t size) {
    // The arguments are bytes, not columns: size 1600 gives 200 bytes or 100 columns, and 400 rows
    // that leave out 99 cells each, 39600 in all. Header and delimiter row need the same number of
    // columns to form a table.
    return std::string(kTitle) + repeat("|a", size / 8) + "\n" + repeat("|-", size / 8) + "\n" +
           repeat("b\n", size / 2);
}

std::string wide_table(std::size_t size) {
    return std::string(kTitle) + repeat("|a", size / 3) + "\n" + repeat("|-", size / 3) + "\n" +
           repeat("|b", size / 3);
}

std::string table_rows(std::size_t size) {
    return std::string(kTitle) + "a|b\n-|-\n" + repeat("c|d\n", size);
}

std::string lazy_quote_lines(std::size_t size) {
    // Lines without the quote marker still continue the quoted paragraph, so the whole body is one
    // paragraph inside the quote.
    return std::string(kTitle) + "> a\n" + repeat("b\n", size);
}

std::string unclosed_fence(std::size_t size) {
    return std::string(kTitle) + "```\n" + repeat("code line\n", size);
}

std::string long_heading(std::size_t size) {
    return std::string(kTitle) + "## " + repeat("word ", size) + "\n";
}

// A blank line ends the block, or its closing line would make its text a heading.
std::string front_matter(std::size_t size) {
    // The block has to open the text to count as front matter, so the title follows it instead of
    // leading.
    return "---\n" + repeat("key: [[value]] #tag\n", size) + "\n---\n" + std::string(kTitle) +
           "a\n";
}

// Each list one step deeper than the one before, down to 20 levels, then back to the top.
std::string staircase_lists(std::size_t size) {
    std::string text(kTitle);
    // One full descent is 20 lines and 700 bytes, with up to 38 spaces of indent.
    for (std::size_t depth = 0; text.size() < size; depth = (depth + 1) % 20) {
        text += std::string(depth * 2, ' ') + "- item [[a]] #t\n";
    }
    return text;
}

// Ordinary notes' content: sections of prose, lists, a table and code, links of each kind.
std::string ordinary_sections(std::size_t size) {
    std::string text(kTitle);
    for (std::size_t section = 1; text.size() < size; ++section) {
        const std::string n = std::to_string(section);
        text += "## Step " + n + "\n\nSome words about step " + n +
                " with *emphasis*, `code`, a [link](other.md#goals) and "
                "https://example.com/page?q=" +
                n + ".\n\n- [ ] check [[other-note]] #todo\n- depends-on: [[task-" + n +
                "]]\n- related: ![[diagram.png]]\n\n| key | value |\n|-----|------:|\n| a | " + n +
                " |\n\n```sh\necho " + n + "\n```\n\n";
    }
    return text;
}

// One level for each byte, against one for every two bytes in nested_lists.
std::string nested_block_quotes(std::size_t size) {
    return std::string(kTitle) + repeat(">", size) + " a";
}
std::string nested_lists(std::size_t size) {
    return std::string(kTitle) + repeat("- ", size) + "a";
}
std::string open_brackets(std::size_t size) {
    return note("[", size);
}
std::string close_brackets(std::size_t size) {
    return note("]", size);
}
std::string images_and_links(std::size_t size) {
    return note("![[a](b)", size);
}
std::string unclosed_links(std::size_t size) {
    return note("[a](", size);
}
std::string unclosed_angle_destinations(std::size_t size) {
    return note("[a](<b", size);
}
std::string unclosed_titles(std::size_t size) {
    return note("[a](b \"", size);
}
std::string unclosed_paren_titles(std::size_t size) {
    return note("[a](b (", size);
}
std::string emphasis_runs(std::size_t size) {
    return note("*a **a ", size);
}
std::string underscore_runs(std::size_t size) {
    return note("_a __a ", size);
}
std::string strikethrough_runs(std::size_t size) {
    return note("~a ~~a ", size);
}
std::string backticks(std::size_t size) {
    return note("`", size);
}
std::string unclosed_code_spans(std::size_t size) {
    return note("``a `", size);
}
std::string unclosed_comments(std::size_t size) {
    return note("<!--", size);
}
// The leading letter keeps the opener inside a paragraph; a line that starts with the opener would
// begin an HTML block instead. The CDATA and declaration shapes do the same.
std::string unclosed_instructions(std::size_t size) {
    return note("a <?", size);
}
std::string unclosed_cdata(std::size_t size) {
    return note("a <![CDATA[", size);
}
std::string unclosed_declarations(std::size_t size) {
    return note("a <!A", size);
}
std::string unclosed_tags(std::size_t size) {
    return note("<a b='c' ", size);
}
std::string html_blocks(std::size_t size) {
    // A div line opens an HTML block that lasts to the next blank line, so the emphasis marks
    // inside are raw text and the blank line lets the next unit open a new block.
    return note("<div>\n*a* [[b]]\n</div>\n\n", size);
}
std::string entities(std::size_t size) {
    return note("&amp; &#35; &#x1F600; &copy; &nbsp;", size);
}
std::string unknown_entities(std::size_t size) {
    return note("&abcdefghijklmnopqrstuvwxyz012345", size);
}
std::string escapes(std::size_t size) {
    return note("\\*\\[\\`\\#\\|", size);
}
std::string reference_definitions(std::size_t size) {
    return note("[a]: /u\n", size);
}
std::string footnote_definitions(std::size_t size) {
    return note("[^a]: x [[b]]\n", size);
}
std::string definition_lists(std::size_t size) {
    return note("term\n: definition\n\n", size);
}
std::string hard_breaks(std::size_t size) {
    return note("a  \n", size);
}
std::string long_paragraph_line(std::size_t size) {
    return note("word ", size);
}
std::string long_word(std::size_t size) {
    return note("a", size);
}
std::string sections(std::size_t size) {
    return note("## a\n\nb\n\n", size);
}
std::string heading_levels(std::size_t size) {
    return note("## a\n### b\n#### c\n##### d\n###### e\n", size);
}
std::string setext_headings(std::size_t size) {
    // The dash under a line of text makes that line a heading rather than starting a list, so each
    // unit is a heading.
    return note("a\n-\n", size);
}
std::string heading_attributes(std::size_t size) {
    return note("## a {#b .c d=e}\n", size);
}
std::string alerts(std::size_t size) {
    return note("> [!NOTE]\n> a\n\n", size);
}
std::string list_items(std::size_t size) {
    return note("- a\n", size);
}
std::string task_items(std::size_t size) {
    return note("- [ ] a\n", size);
}
std::string ordered_items(std::size_t size) {
    return note("1. a\n", size);
}
std::string dependencies(std::size_t size) {
    return note("- depends-on: [[a]]\n", size);
}
std::string fenced_code(std::size_t size) {
    return note("```\na\n```\n", size);
}
std::string indented_code(std::size_t size) {
    return note("    a\n", size);
}
std::string autolinks(std::size_t size) {
    return note("<http://a.b/c> ", size);
}
std::string bare_addresses(std::size_t size) {
    return note("http://a.b/c ", size);
}
std::string nested_addresses(std::size_t size) {
    // No space separates the units, so the body is one unbroken run in which an address starts
    // again every nine bytes.
    return note("http://a=", size);
}
std::string markdown_links(std::size_t size) {
    return note("[a](20240101T000000_000000Z__NOTE-hostile.md) ", size);
}
std::string fragment_links(std::size_t size) {
    return note("[a](#missing) ", size);
}
std::string wiki_links(std::size_t size) {
    return note("[[a]] ", size);
}
std::string resolved_wiki_links(std::size_t size) {
    return note("[[hostile]] ", size);
}
std::string wiki_heading_links(std::size_t size) {
    return note("[[hostile#missing|b]] ", size);
}
std::string embeds(std::size_t size) {
    return note("![[a.png]] ", size);
}
std::string unclosed_embed_openers(std::size_t size) {
    return note("![[", size);
}
std::string unclosed_wiki_links(std::size_t size) {
    return note("[[a ", size);
}
std::string closing_pairs(std::size_t size) {
    return note("]]", size);
}
std::string tags(std::size_t size) {
    return note("#a ", size);
}
std::string long_tag(std::size_t size) {
    // The tag sign appears once, outside the repeated unit, so the parts all extend a single tag.
    return std::string(kTitle) + "#a" + repeat("/b", size);
}
std::string dialect_comments(std::size_t size) {
    return note("%%a [[b]]%% ", size);
}
std::string unclosed_dialect_comments(std::size_t size) {
    return note("a %%", size);
}
std::string crlf_lines(std::size_t size) {
    return note("a [[b]] #c\r\n", size);
}
std::string non_ascii(std::size_t size) {
    // Characters of two, three and four bytes, in words and in a tag. Since units are never cut,
    // the text stays valid UTF-8 at each size.
    return note("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 #\xC3\xA9t\xC3\xA9 ", size);
}

// The names match the functions except for half, which is listed as nested_links. The three table
// shapes are the only ones to set the third field.
constexpr HostileShape kShapes[] = {
    {"ordinary_sections", ordinary_sections},
    {"nested_block_quotes", nested_block_quotes},
    {"nested_lists", nested_lists},
    {"nested_lists_then_blank_lines", nested_lists_then_blank_lines},
    {"staircase_lists", staircase_lists},
    {"open_brackets", open_brackets},
    {"close_brackets", close_brackets},
    {"nested_links", half},
    {"images_and_links", images_and_links},
    {"unclosed_links", unclosed_links},
    {"unclosed_angle_destinations", unclosed_angle_destinations},
    {"unclosed_titles", unclosed_titles},
    {"unclosed_paren_titles", unclosed_paren_titles},
    {"emphasis_runs", emphasis_runs},
    {"underscore_runs", underscore_runs},
    {"deep_emphasis", deep_emphasis},
    {"strikethrough_runs", strikethrough_runs},
    {"backtick_runs", backtick_runs},
    {"backticks", backticks},
    {"unclosed_code_spans", unclosed_code_spans},
    {"unclosed_comments", unclosed_comments},
    {"unclosed_instructions", unclosed_instructions},
    {"unclosed_cdata", unclosed_cdata},
    {"unclosed_declarations", unclosed_declarations},
    {"unclosed_tags", unclosed_tags},
    {"html_blocks", html_blocks},
    {"entities", entities},
    {"unknown_entities", unknown_entities},
    {"escapes", escapes},
    {"reference_links", reference_links},
    {"reference_definitions", reference_definitions},
    {"footnote_references", footnote_references},
    {"footnote_definitions", footnote_definitions},
    {"padded_table", padded_table, true},
    {"wide_table", wide_table, true},
    {"table_rows", table_rows, true},
    {"definition_lists", definition_lists},
    {"lazy_quote_lines", lazy_quote_lines},
    {"hard_breaks", hard_breaks},
    {"long_paragraph_line", long_paragraph_line},
    {"long_word", long_word},
    {"sections", sections},
    {"heading_levels", heading_levels},
    {"setext_headings", setext_headings},
    {"heading_attributes", heading_attributes},
    {"long_heading", long_heading},
    {"alerts", alerts},
    {"list_items", list_items},
    {"task_items", task_items},
    {"ordered_items", ordered_items},
    {"dependencies", dependencies},
    {"fenced_code", fenced_code},
    {"unclosed_fence", unclosed_fence},
    {"indented_code", indented_code},
    {"autolinks", autolinks},
    {"bare_addresses", bare_addresses},
    {"nested_addresses", nested_addresses},
    {"markdown_links", markdown_links},
    {"fragment_links", fragment_links},
    {"wiki_links", wiki_links},
    {"resolved_wiki_links", resolved_wiki_links},
    {"wiki_heading_links", wiki_heading_links},
    {"embeds", embeds},
    {"unclosed_embed_openers", unclosed_embed_openers},
    {"unclosed_wiki_links", unclosed_wiki_links},
    {"closing_pairs", closing_pairs},
    {"tags", tags},
    {"long_tag", long_tag},
    {"dialect_comments", dialect_comments},
    {"unclosed_dialect_comments", unclosed_dialect_comments},
    {"front_matter", front_matter},
    {"crlf_lines", crlf_lines},
    {"non_ascii", non_ascii},
};

}  // namespace

std::span<const HostileShape> hostile_shapes() {
    // The array lives as long as the program, so callers can keep the span.
    return kShapes;
}

}  // namespace tovra::memory::testing
