// What the events carry: the fields the memory passes read, for each construct.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/commonmark/parser.hpp"
#include "support/event_dump.hpp"

namespace tovra::platform::commonmark {
namespace {

// The first event with the given name ("start link", "text", ...), with the parser that owns
// what its views and pointers refer to.
struct Found {
    // Keeps the parser alive as long as the result, because the copied event still points into it,
    // for example through attributes and alignments.
    std::shared_ptr<Parser> parser;
    Event event;
    // Copies of the event's views, which stay valid without the parser.
    std::string text, label, info, destination, title;
};

// Stops at the first match, so the parser is never advanced past the event it returns. Gives
// nullopt when the stream ends without the name, which the tests use to show that a construct was
// not recognised.
std::optional<Found> find(std::string_view markdown, const std::string& name,
                          const Options& options = Options::memory_dialect()) {
    auto parser = std::make_shared<Parser>(markdown, options);
    while (const Event* event = parser->next()) {
        if (testing::event_name(*event) == name) {
            return Found{parser,
                         *event,
                         std::string(event->text),
                         std::string(event->label),
                         std::string(event->info),
                         std::string(event->destination),
                         std::string(event->title)};
        }
    }
    return std::nullopt;
}

// The text a reader sees: text and code contents joined.
std::string plain_text(std::string_view markdown,
                       const Options& options = Options::memory_dialect()) {
    std::string text;
    Parser parser(markdown, options);
    while (const Event* event = parser.next()) {
        // Ends of blocks add nothing, so the text of neighbouring blocks runs together: "Term\n:
        // one\n" gives "Termone". Raw HTML is left out as well.
        if (event->kind == EventKind::text || event->kind == EventKind::code) {
            text += event->text;
        } else if (event->kind == EventKind::soft_break) {
            text += "\n";
        }
    }
    return text;
}

TEST(Events, Headings) {
    const auto atx = find("### Title {#top .wide key=value flag}\n", "start heading");
    ASSERT_TRUE(atx);
    EXPECT_EQ(atx->event.heading_level, 3);
    ASSERT_NE(atx->event.attributes, nullptr);
    EXPECT_EQ(atx->event.attributes->id, "top");
    EXPECT_EQ(atx->event.attributes->classes, std::vector<std::string_view>{"wide"});
    // The id and the classes have fields of their own and are not repeated here, so only key and
    // flag are left. A bare name such as flag has no value at all, which differs from an empty
    // one.
    ASSERT_EQ(atx->event.attributes->attributes.size(), 2u);
    EXPECT_EQ(atx->event.attributes->attributes[0].second, "value");
    EXPECT_FALSE(atx->event.attributes->attributes[1].second);
    EXPECT_EQ(plain_text("### Title {#top .wide}\n"), "Title");
    // The backslash does not stop the braces from being read as attributes: it stays in the text
    // and {#top} disappears.
    EXPECT_EQ(plain_text("## Escaped \\{#top}\n"), "Escaped \\");
    EXPECT_EQ(find("Setext\n---\n", "start heading")->event.heading_level, 2);
    // A heading without attributes has a null pointer, not an empty set, so readers must check
    // before they dereference it.
    EXPECT_EQ(find("# Plain\n", "start heading")->event.attributes, nullptr);
    // Without the extension the block stays text.
    EXPECT_EQ(plain_text("# T {#top}\n", Options::commonmark()), "T {#top}");
}

TEST(Events, Lists) {
    const auto ordered = find("3) a\n4) b\n", "start list");
    // The first item's number is the start of the list.
    EXPECT_EQ(ordered->event.list_start, 3u);
    EXPECT_TRUE(ordered->event.tight);
    // A bullet list has no start number, which keeps it apart from an ordered list that starts at
    // 0.
    EXPECT_EQ(find("- a\n- b\n", "start list")->event.list_start, std::nullopt);
    EXPECT_FALSE(find("- a\n\n- b\n", "start list")->event.tight);
    // Nine digits are the most CommonMark allows in an ordered list marker.
    EXPECT_EQ(find("123456789. a\n", "start list")->event.list_start, 123456789u);
    // Loose or tight, item paragraphs always come as paragraph events.
    EXPECT_TRUE(find("- a\n- b\n", "start paragraph"));
}

TEST(Events, TaskListMarkers) {
    EXPECT_TRUE(find("- [x] done\n", "task_list_marker")->event.checked);
    EXPECT_TRUE(find("- [X] done\n", "task_list_marker")->event.checked);
    EXPECT_FALSE(find("- [ ] open\n", "task_list_marker")->event.checked);
    // The end of the line is enough after the bracket; the item needs no text.
    EXPECT_TRUE(find("- [x]\n", "task_list_marker"));
    // The marker and the space after it are not part of the text.
    EXPECT_EQ(plain_text("- [x] done\n"), "done");
    // Only a space, x or X, followed by whitespace, makes a marker.
    for (const char* markdown : {"- [/] paused\n", "- [xy] no\n", "- [x]no\n", "[x] top\n"}) {
        // The last of these has a well-formed marker but stands outside a list item.
        EXPECT_FALSE(find(markdown, "task_list_marker")) << markdown;
    }
    EXPECT_FALSE(find("- [x] done\n", "task_list_marker", Options::commonmark()));
}

struct LinkCase {
    const char* markdown;
    const char* event;
    LinkType type;
    const char* destination;
    const char* title;
};

TEST(Events, LinkTypesDestinationsAndTitles) {
    // Destinations and titles arrive with backslash escapes and entities resolved but percent
    // escapes untouched: b%20c&amp;d becomes b%20c&d. Labels match without regard to case, by full
    // case folding, so [ẞ] finds [SS]. The definitions stand after the links that use them, so
    // links must be resolved with the whole document's definitions known.
    const LinkCase cases[] = {
        {"[a](<b c> 'T')", "start link", LinkType::inline_link, "b c", "T"},
        {"[a](b\\)c)", "start link", LinkType::inline_link, "b)c", ""},
        {"[a](b%20c&amp;d \"&quot;t\\\"\")", "start link", LinkType::inline_link, "b%20c&d",
         "\"t\""},
        {"[a]()", "start link", LinkType::inline_link, "", ""},
        {"[a][R]\n\n[r]: /u \"t\"", "start link", LinkType::reference, "/u", "t"},
        {"[r][]\n\n[r]: /u", "start link", LinkType::collapsed, "/u", ""},
        {"[r]\n\n[r]: <a b>", "start link", LinkType::shortcut, "a b", ""},
        {"[ẞ]\n\n[SS]: /fold", "start link", LinkType::shortcut, "/fold", ""},
        {"<http://x.y/a?b=1>", "start link", LinkType::autolink, "http://x.y/a?b=1", ""},
        // An e-mail address is delivered as written, with no scheme added; one written with its
        // scheme is an ordinary autolink.
        {"<me@example.com>", "start link", LinkType::email, "me@example.com", ""},
        {"<a.b+c@d-e.f>", "start link", LinkType::email, "a.b+c@d-e.f", ""},
        {"<mailto:me@example.com>", "start link", LinkType::autolink, "mailto:me@example.com", ""},
        {"![i](p.png \"t\")", "start image", LinkType::inline_link, "p.png", "t"},
        {"![i][r]\n\n[r]: q.png", "start image", LinkType::reference, "q.png", ""},
    };
    for (const LinkCase& test : cases) {
        const auto found = find(test.markdown, test.event);
        ASSERT_TRUE(found) << test.markdown;
        EXPECT_EQ(found->event.link_type, test.type) << test.markdown;
        EXPECT_EQ(found->destination, test.destination) << test.markdown;
        EXPECT_EQ(found->title, test.title) << test.markdown;
    }
    // Without a definition the brackets are plain text, and a bare address is not turned into a
    // link.
    EXPECT_FALSE(find("[undefined]", "start link"));
    EXPECT_FALSE(find("http://bare.example", "start link"));
}

TEST(Events, CodeBlocks) {
    const auto fenced = find("```sql title=ex\nselect 1;\n```\n", "start code_block");
    EXPECT_EQ(fenced->event.code_block_kind, CodeBlockKind::fenced);
    // The info string comes whole; splitting the language from the rest is left to the reader of
    // the event.
    EXPECT_EQ(fenced->info, "sql title=ex");
    // Outer whitespace is trimmed, and escapes and entities are resolved.
    EXPECT_EQ(find("~~~  a\\_b &amp;  \n~~~\n", "start code_block")->info, "a_b &");
    const auto indented = find("    x\n", "start code_block");
    EXPECT_EQ(indented->event.code_block_kind, CodeBlockKind::indented);
    EXPECT_EQ(indented->info, "");
    EXPECT_EQ(plain_text("```\nline 1\n\n  line 3\n```\n"), "line 1\n\n  line 3\n");
    // A fence left open runs to the end of the document, and its last line gets a newline that the
    // source does not have.
    EXPECT_EQ(plain_text("```\nunclosed"), "unclosed\n");
    // A container that takes part of a tab leaves its other columns as spaces.
    EXPECT_EQ(plain_text(">\t\tfoo\n"), "  foo\n");
}

TEST(Events, InlineContent) {
    // Double backticks let a single one stand inside, and one space is stripped from each end.
    EXPECT_EQ(find("a `` x`y `` b", "code")->text, "x`y");
    // A line ending inside a code span becomes a space.
    EXPECT_EQ(find("`a\nb`", "code")->text, "a b");
    EXPECT_EQ(plain_text("a&#65;&amp;\\*b"), "aA&*b");
    // The length is given because a view made from the plain literal would end at the zero byte.
    // That byte becomes U+FFFD, three bytes in UTF-8. The expected literal is split because "b" is
    // a hex digit and would otherwise extend the \xBD escape.
    EXPECT_EQ(plain_text(std::string_view("a\0b", 3)),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(find("a <span class=\"x\"> b", "inline_html")->text, "<span class=\"x\">");
    // HTML blocks arrive line by line, so the first event holds only the first line.
    EXPECT_EQ(find("<div>\n  x\n", "html")->text, "<div>\n");
    EXPECT_TRUE(find("~~gone~~", "start strikethrough"));
    EXPECT_FALSE(find("~~gone~~", "start strikethrough", Options::commonmark()));
}

TEST(Events, Footnotes) {
    const char* markdown = "See[^My Note].\n\n[^my note]: Text.\n";
    // Reference and definition each keep the spelling of their own place, although they match
    // without regard to case. Code that pairs them must not compare the labels byte by byte.
    EXPECT_EQ(find(markdown, "footnote_reference")->label, "My Note");
    EXPECT_EQ(find(markdown, "start footnote_definition")->label, "my note");
    // A reference needs a definition somewhere in the document.
    EXPECT_FALSE(find("See[^none].\n", "footnote_reference"));
    EXPECT_EQ(plain_text("See[^none].\n"), "See[^none].");
}

TEST(Events, BlankLinesInFootnoteDefinitionsGiveUpTheirIndentation) {
    // A blank line inside a footnote definition first loses the definition's four columns, so
    // that a blank line of indented code inside keeps only what lies beyond the code's own four.
    const std::pair<const char*, const char*> cases[] = {
        {"[^1]: x\n\n        a\n      \n        b\n", "xa\n\nb\n"},
        {"[^1]: x\n\n        a\n          \n        b\n", "xa\n  \nb\n"},
        {"[^1]: x\n\n\t    a\n\t  \n\t    b\n", "xa\n\nb\n"},
        {"> [^1]: x\n>\n>         a\n>       \n>         b\n", "xa\n\nb\n"},
    };
    for (const auto& [markdown, text] : cases) {
        EXPECT_EQ(plain_text(markdown), text) << markdown;
    }
}

TEST(Events, Alerts) {
    // Case does not matter and spaces may follow the marker. An unknown name leaves an ordinary
    // quote.
    const std::pair<const char*, AlertKind> cases[] = {
        {"> [!NOTE]\n> x", AlertKind::note},
        {"> [!tip]\n> x", AlertKind::tip},
        {"> [!Important]  \n> x", AlertKind::important},
        {"> [!WARNING]\n> x", AlertKind::warning},
        {"> [!CAUTION]\n> x", AlertKind::caution},
        {"> [!OTHER]\n> x", AlertKind::none},
        {"> plain", AlertKind::none},
    };
    for (const auto& [markdown, kind] : cases) {
        EXPECT_EQ(find(markdown, "start block_quote")->event.alert, kind) << markdown;
    }
    // The line of a recognised marker vanishes from the text, while an unknown one stays as
    // written.
    EXPECT_EQ(plain_text("> [!NOTE]\n> body"), "body");
    EXPECT_EQ(plain_text("> [!OTHER]\n> body"), "[!OTHER]\nbody");
}

TEST(Events, Tables) {
    const char* markdown = "| a | b | c | d |\n|---|:--|:-:|--:|\n| 1 |\n";
    const auto table = find(markdown, "start table");
    ASSERT_TRUE(table);
    // Copied into a vector so that it can be compared with one; the view it reads belongs to the
    // parser held by table.
    const std::vector<Alignment> alignments(table->event.alignments.begin(),
                                            table->event.alignments.end());
    EXPECT_EQ(alignments, (std::vector<Alignment>{Alignment::none, Alignment::left,
                                                  Alignment::center, Alignment::right}));
    // Short rows are padded with empty cells, each aligned as its column, at the end of the
    // row's text.
    std::vector<Alignment> cell_alignments;
    std::vector<Range> cell_ranges;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        // Each cell ends once, so the lists hold the four header cells followed by the four of the
        // short row.
        if (event->kind == EventKind::end && event->container == Container::table_cell) {
            cell_alignments.push_back(event->alignment);
            cell_ranges.push_back(event->range);
        }
    }
    EXPECT_EQ(cell_alignments,
              (std::vector<Alignment>{Alignment::none, Alignment::left, Alignment::center,
                                      Alignment::right, Alignment::none, Alignment::left,
                                      Alignment::center, Alignment::right}));
    // The first two lines take 18 bytes each and "| 1 |" five more, so the row's text ends at 41,
    // before its newline. A padding cell is an empty range there.
    EXPECT_EQ(cell_ranges.back(), (Range{41, 41}));
    EXPECT_FALSE(find(markdown, "start table", Options::commonmark()));
}

// The empty cells of a text's short rows number at most its bytes: rows past that keep only the
// cells they write.
TEST(Events, TablePaddingIsBounded) {
    const std::string header = "|a|b|c|d|e|f|g|h|i|j|\n|-|-|-|-|-|-|-|-|-|-|\n";
    std::string markdown = header;
    for (int row = 0; row < 20; ++row) {
        markdown += "x\n";
    }
    // The expected counts below follow from this size: two lines of 22 bytes and twenty rows of 2.
    ASSERT_EQ(markdown.size(), 84u);
    std::vector<int> cells_by_row;
    Parser parser(markdown);
    while (const Event* event = parser.next()) {
        // The header counts as a row too. Its entry must be added before its cells arrive, since
        // back() needs an element.
        if (event->kind == EventKind::start && (event->container == Container::table_head ||
                                                event->container == Container::table_row)) {
            cells_by_row.push_back(0);
        }
        if (event->kind == EventKind::start && event->container == Container::table_cell) {
            ++cells_by_row.back();
        }
    }
    // 84 empty cells: nine rows of nine, then three.
    std::vector<int> expected(10, 10);
    // The ten entries already there are the header and nine rows that are padded in full, using 81
    // of the 84 cells. The next row gets the last three beside its own, which makes four, and the
    // final ten rows keep just the one they write.
    expected.push_back(4);
    expected.insert(expected.end(), 10, 1);
    EXPECT_EQ(cells_by_row, expected);
}

TEST(Events, DefinitionLists) {
    // Tight when the definition follows its term directly; the blank line in the next case makes
    // the list loose.
    EXPECT_TRUE(find("Term\n: one\n", "start definition_list")->event.tight);
    EXPECT_FALSE(find("Term\n\n: one\n", "start definition_list")->event.tight);
    EXPECT_EQ(plain_text("Term\n: one\n"), "Termone");
    EXPECT_FALSE(find("Term\n: one\n", "start definition_list", Options::commonmark()));
}

}  // namespace
}  // namespace tovra::platform::commonmark
