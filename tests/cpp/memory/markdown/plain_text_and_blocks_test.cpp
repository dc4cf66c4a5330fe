/*
 * Checks how markdown is reduced to plain words and how code blocks are extracted with their
 * positions. The plain text cases run from a table of inputs and exact outputs, followed by
 * fragments whose result depends on what else is in the text. Code block extraction takes the text
 * together with a line index built from that same text, which supplies the line numbers in the
 * results.
 */
#include <gtest/gtest.h>

#include <string>

#include "memory/markdown/detail/blocks.hpp"
#include "memory/markdown/detail/plain_text.hpp"

namespace tovra::memory::markdown::detail {
namespace {

TEST(PlainText, KeepsTheWordsOneBlockPerLine) {
    // Table cells are joined with nothing between them, so a row of "a" and "b" gives "ab". Both
    // styles of hard break give a newline, as does CRLF. Comments, rules and alert markers leave
    // no line behind, but a checkbox stays as text here.
    const struct {
        const char* markdown;
        const char* plain;
    } cases[] = {
        {"# Title\n\nSome *emphasis* and `code`.\n", "Title\nSome emphasis and code."},
        {"- [x] done\n- item\n", "[x] done\nitem"},
        {"first line\nsecond line\n", "first line\nsecond line"},
        {"a  \nb\\\nc", "a\nb\nc"},
        {"| a | b |\n|---|---|\n| 1 | 2 |\n", "ab\n12"},
        {"a [the plan](plan.md) and ![diagram](d.png)", "a the plan and diagram"},
        {"<!-- comment -->\n\ntext\n", "text"},
        {"```\n  one  \ntwo\n```\n", "one\ntwo"},
        {"   \n\n \t \n", ""},
        {"", ""},
        {"a\n\n---\n\nb", "a\nb"},
        {"> quoted\n> more", "quoted\nmore"},
        {"Text[^1].\n\n[^1]: Note.", "Text1.\nNote."},
        {"a <b>bold</b> c", "a bold c"},
        {"line\r\nnext\r\n", "line\nnext"},
        {"# Heading {#id .cls}\n", "Heading"},
        {"> [!NOTE]\n> Careful.", "Careful."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plain_text(c.markdown), c.plain) << c.markdown;
    }
}

TEST(PlainText, AFragmentIsParsedOnItsOwn) {
    // Without its definition, a reference link is only text.
    EXPECT_EQ(plain_text("[plan][p]"), "[plan][p]");
    // With the definition present, the reference resolves to its label, and the definition adds no
    // text of its own.
    EXPECT_EQ(plain_text("[plan][p]\n\n[p]: x.md"), "plan");
}

TEST(CodeBlocks, ReportFencesInfoStringsAndIndentedBlocks) {
    const std::string text =
        "```sql title=example\nselect 1;\nselect 2;\n```\n\n"
        "```\nplain\n```\n\n"
        "    indented\n\n"
        "~~~  py  \nx = 1\n~~~\n\n"
        "- item\n\n  ```sh\n  ls\n  ```\n";
    const LineIndex index(text);
    const std::vector<MarkdownCodeBlock> blocks = extract_code_blocks(text, index);
    ASSERT_EQ(blocks.size(), 5u);

    EXPECT_EQ(blocks[0].info_string, "sql title=example");
    // The language is the first word of the info string.
    EXPECT_EQ(blocks[0].language, "sql");
    EXPECT_EQ(blocks[0].code, "select 1;\nselect 2;\n");
    // The raw text includes the opening fence, unlike the code: 20 characters of fence line, a
    // newline and "se" make 23.
    EXPECT_EQ(blocks[0].raw_markdown.substr(0, 23), "```sql title=example\nse");
    EXPECT_FALSE(blocks[0].indented);
    EXPECT_EQ(blocks[0].range.start_byte, 0u);
    // Bytes count from zero, lines from one.
    EXPECT_EQ(blocks[0].range.start_line, 1u);
    EXPECT_EQ(blocks[0].source_line, 1u);

    // A bare fence has no info string, which differs from an empty one.
    EXPECT_FALSE(blocks[1].info_string.has_value());
    EXPECT_FALSE(blocks[1].language.has_value());
    EXPECT_FALSE(blocks[1].indented);
    EXPECT_EQ(blocks[1].code, "plain\n");

    EXPECT_TRUE(blocks[2].indented);
    EXPECT_FALSE(blocks[2].info_string.has_value());
    // The four spaces that mark an indented block are not part of its code.
    EXPECT_EQ(blocks[2].code, "indented\n");

    EXPECT_EQ(blocks[3].info_string, "py");
    EXPECT_EQ(blocks[3].code, "x = 1\n");

    EXPECT_EQ(blocks[4].language, "sh");
    // The two spaces that place the fence inside the list item are removed from the code too.
    EXPECT_EQ(blocks[4].code, "ls\n");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].ordinal, i + 1);
    }
}

TEST(CodeBlocks, AnUnclosedFenceRunsToTheEnd) {
    const std::string text = "intro\n\n```\ncode\nmore";
    const std::vector<MarkdownCodeBlock> blocks = extract_code_blocks(text, LineIndex(text));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].range.end_byte, text.size());
    // Only the first nine characters are compared, which leaves open whether a final newline is
    // added.
    EXPECT_EQ(blocks[0].code.substr(0, 9), "code\nmore");
}

}  // namespace
}  // namespace tovra::memory::markdown::detail
