// Byte ranges: the shape of the stream on generated and real documents, and hand-checked
// ranges of the constructs whose positions are easy to get wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/event_dump.hpp"
#include "support/examples.hpp"
#include "support/markdown_generator.hpp"
#include "support/stream_checks.hpp"
#include "tovra_test_paths.hpp"

namespace tovra::platform::commonmark::testing {
namespace {

// Ends every line with a line feed, the last one too, so text streamed after the result starts on
// a line of its own; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// Checks one document under both option sets. ASSERT_TRUE returns from this function only: a
// failure under the first set skips the second for that document, while the calling loop goes on
// to its next document. The whole document is printed, since a generated one exists nowhere else.
void expect_sound_stream(std::string_view markdown, const std::string& name) {
    for (const Options& options : {Options::memory_dialect(), Options::commonmark()}) {
        const auto problems = check_event_stream(markdown, options);
        ASSERT_TRUE(problems.empty()) << name << "\n"
                                      << joined(problems) << "--- markdown\n"
                                      << markdown;
    }
}

TEST(Ranges, GeneratedDocumentsGiveSoundStreams) {
    // The constant seed starts the engine in the same state on every run. One engine serves the
    // whole loop, so starting at a later index would not bring back the document that index had.
    std::mt19937 random(20240601);
    for (int i = 0; i < 3000; ++i) {
        const std::string markdown = generate_markdown(random);
        expect_sound_stream(markdown, "generated document " + std::to_string(i));
        expect_sound_stream(mutate_markdown(markdown, random),
                            "mutated document " + std::to_string(i));
        // Every third index, 1000 of the 3000, is also checked with other line endings. These
        // variants come from the unmutated text.
        if (i % 3 == 0) {
            // The same document with carriage returns in its line endings.
            std::string crlf;
            std::string cr;
            for (char c : markdown) {
                // For "a\nb\n" this builds "a\r\nb\r\n", and the line below builds "a\rb\r". The
                // first changes the length and so shifts every later offset by one byte per line;
                // the second keeps all offsets.
                crlf += c == '\n' ? "\r\n" : std::string(1, c);
                cr += c == '\n' ? '\r' : c;
            }
            expect_sound_stream(crlf, "document " + std::to_string(i) + " with CR LF");
            expect_sound_stream(cr, "document " + std::to_string(i) + " with CR");
        }
    }
}

// Binary mode keeps carriage returns and other bytes as they are on disk, so ranges count real
// file bytes. A file that cannot be opened gives an empty string.
std::string read_document(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    return content.str();
}

TEST(Ranges, RealDocumentsGiveSoundStreams) {
    std::vector<std::filesystem::path> files = {std::filesystem::path(TOVRA_SOURCE_DIR) /
                                                "README.md"};
    // This form of the iterator throws when the directory cannot be read, so missing test data
    // fails the test instead of shrinking it.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(markdown_testdata())) {
        if (entry.path().extension() == ".txt" || entry.path().extension() == ".md") {
            files.push_back(entry.path());
        }
    }
    // Markdown files that Debian packages install, when there are any.
    std::error_code error;
    // With an error code nothing is thrown: an absent directory yields the end iterator and the
    // loop does not run, and a failed increment ends the walk with the files found so far still
    // checked.
    for (std::filesystem::recursive_directory_iterator it("/usr/share/doc", error), end;
         !error && it != end; it.increment(error)) {
        // A directory may also be named with .md at its end, hence the test for a regular file.
        if (it->path().extension() == ".md" && it->is_regular_file(error)) {
            files.push_back(it->path());
        }
    }
    for (const auto& file : files) {
        expect_sound_stream(read_document(file), file.string());
    }
    // The count depends on what the machine has installed, so it is printed rather than compared.
    std::cout << files.size() << " real documents checked\n";
}

// Each case: a document, an event (its name and which occurrence), and the source its range
// must cover (line feeds written as \n).
struct RangeCase {
    const char* markdown;
    // Spelled as event_name() gives it, with "start " or "end " before a container.
    const char* event;
    // Counts from 0 among the events of that same name.
    int occurrence;
    // Only line feeds are escaped; a carriage return stands as itself, as in the hard break case
    // that covers "   \r\\n".
    const char* covers;
};

// A range is one unbroken run of source, so a construct that spans lines includes the container
// prefixes between them: the link in "> x [a\n> b](c)\n" covers the second "> " as well.
const RangeCase kRangeCases[] = {
    // Links whose lines carry container prefixes or follow other blocks.
    {"> a\nlazy [l3](c.md)\n", "start link", 0, "[l3](c.md)"},
    {"> a\n> b [l](x)\n", "start link", 0, "[l](x)"},
    {"- a\n    deeper [l5](e.md)\n", "start link", 0, "[l5](e.md)"},
    {"- a\nlazy [l](x)\n", "start link", 0, "[l](x)"},
    {"[d]: /u\ntext [l](x)\n", "start link", 0, "[l](x)"},
    {"[d]: /u\n\ntext [d] and [e][d]\n", "start link", 1, "[e][d]"},
    {"x [a\nb](c)\n", "start link", 0, "[a\\nb](c)"},
    {"> x [a\n> b](c)\n", "start link", 0, "[a\\n> b](c)"},
    {"[^1]: a\n    b [l](x)\n", "start link", 0, "[l](x)"},
    {"<http://a.b/c> d\n", "start link", 0, "<http://a.b/c>"},
    {"a ![i](p.png \"t\") b\n", "start image", 0, "![i](p.png \"t\")"},
    {"[a ![i](p) b](q)\n", "start link", 0, "[a ![i](p) b](q)"},
    // Inline elements.
    {"a `` b ` `` c\n", "code", 0, "`` b ` ``"},
    {"**a** *b* ~~c~~\n", "start strong", 0, "**a**"},
    {"**a** *b* ~~c~~\n", "start strikethrough", 0, "~~c~~"},
    {"***a***\n", "start emphasis", 0, "***a***"},
    {"***a***\n", "start strong", 0, "**a**"},
    {"a &amp; b\n", "text", 1, "&amp;"},
    {"a \\* b\n", "text", 1, "\\*"},
    {"a  \nb\n", "hard_break", 0, "  \\n"},
    {"a\\\nb\n", "hard_break", 0, "\\\\n"},
    {"a   \r\nb\n", "hard_break", 0, "   \r\\n"},
    {"a\nb\n", "soft_break", 0, "\\n"},
    {"x[^n]\n\n[^n]: y\n", "footnote_reference", 0, "[^n]"},
    // Blocks cover whole lines, through the line ending of their last line.
    {"## T ##\n", "start heading", 0, "## T ##\\n"},
    {"# T {#id}\nx\n", "start heading", 0, "# T {#id}\\n"},
    {"a\nb\n===\nc\n", "start heading", 0, "a\\nb\\n===\\n"},
    {"1. a\n\n   b\n2. c\n", "start item", 0, "1. a\\n\\n   b\\n"},
    {"- a\n\n- b\n", "start item", 0, "- a\\n"},
    {"- a\n  - b\n", "start item", 1, "- b\\n"},
    {"- a\n  - b\n", "start list", 0, "- a\\n  - b\\n"},
    {"- [ref]: /u\n  more\n", "start item", 0, "- [ref]: /u\\n  more\\n"},
    {"- [x] task\n", "task_list_marker", 0, "[x]"},
    {"- [x] task\n", "start paragraph", 0, "[x] task\\n"},
    {"- [x] | a |\n  |---|\n", "task_list_marker", 0, "[x]"},
    {"~~~ py\nx\n~~~\nafter\n", "start code_block", 0, "~~~ py\\nx\\n~~~\\n"},
    {"```\nx\n", "start code_block", 0, "```\\nx\\n"},
    {"    a\n\n    b\n\n\nc\n", "start code_block", 0, "    a\\n\\n    b\\n"},
    {"> a\n>\n> b\n", "start block_quote", 0, "> a\\n>\\n> b\\n"},
    {"> [!TIP]\n> text\n", "start block_quote", 0, "> [!TIP]\\n> text\\n"},
    {"> [!TIP]\n> text\n", "start paragraph", 0, "text\\n"},
    {"<div>\nx\n</div>\n\ny\n", "start html_block", 0, "<div>\\nx\\n</div>\\n"},
    {"| a | b |\n|---|---|\n| 1 | 2 |\n", "start table_row", 0, "| 1 | 2 |\\n"},
    {"| a | b |\n|---|---|\n| 1 | 2 |\n", "start table_cell", 3, "2"},
    {"| a | b |\n|---|---|\n| x \\| y |\n", "text", 2, "x \\| y"},
    {"[^n]: a\n\n    b\n", "start footnote_definition", 0, "[^n]: a\\n\\n    b\\n"},
    {"[^a]: [^b]: x\n", "start footnote_definition", 0, "[^a]: "},
    {"[^a]: x\n\n    [^b]: y\n", "start footnote_definition", 0, "[^a]: x\\n"},
    {"Term\n: one\n: two\n", "start definition", 1, ": two\\n"},
    {"Term\n: one\n: two\n", "start definition_list", 0, "Term\\n: one\\n: two\\n"},
    {"Term\n: one\n", "start definition_title", 0, "Term\\n"},
    {"a\n***\nb", "rule", 0, "***\\n"},
    {"text without line ending", "start paragraph", 0, "text without line ending"},
};

TEST(Ranges, HandCheckedCases) {
    for (const RangeCase& test : kRangeCases) {
        const auto events = dump_events(test.markdown);
        // The trailing space ends the name. Without it "start definition" would also match "start
        // definition_list" and "start definition_title", and occurrence 1 would pick the title
        // instead of the second definition.
        const std::string prefix = std::string(test.event) + " ";
        int seen = 0;
        // Stays when the document has too few such events, and equals no expected text in the
        // table, so the case fails.
        std::string found = "(no such event)";
        for (const auto& line : events) {
            // The counter moves only on lines that match, and is compared before it is raised. For
            // occurrence 3 of "start table_cell" the cells a, b and 1 take it from 0 to 3, and the
            // cell 2 is the one taken.
            if (line.starts_with(prefix) && seen++ == test.occurrence) {
                found = line.substr(prefix.size());
                break;
            }
        }
        // EXPECT_EQ lets the remaining cases run after a mismatch.
        EXPECT_EQ(found, test.covers) << "in: " << test.markdown << "\n" << joined(events);
    }
}

}  // namespace
}  // namespace tovra::platform::commonmark::testing
