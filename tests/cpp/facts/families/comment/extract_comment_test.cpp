#include "facts/families/comment/extract_comment.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::families::comment {
namespace {

namespace python_syntax = platform::python_syntax;

// The rows of a source, with the parse their texts point into.
struct Comments {
    python_syntax::ParsedModule parsed;
    std::vector<CommentRow> rows;
};

Comments comments_of(std::string_view source) {
    Comments found{python_syntax::parse_module(source), {}};
    EXPECT_TRUE(found.parsed.ok()) << source;
    found.rows = extract_comment(found.parsed.comments(), found.parsed.source(),
                                 positions::LineIndex(found.parsed.source()));
    return found;
}

TEST(ExtractComments, TextPositionsAndColumnsInCharacters) {
    struct Case {
        std::string source;
        std::vector<CommentRow> rows;
    };
    const Case cases[] = {
        {"", {}},
        {"\n\nx = \"\xc3\xa9\"  # note  \n", {{"# note", 3, 9}}},
        {"#", {{"#", 1, 0}}},
        // U+3000 inside stays, at the end goes, as str.strip() does.
        {"#\xe3\x80\x80x\xe3\x80\x80\n", {{"#\xe3\x80\x80x", 1, 0}}},
        // U+001F and NEL at the end are Python whitespace too; U+200B is not.
        {"#a\x1f\xc2\x85", {{"#a", 1, 0}}},
        {"#a\xe2\x80\x8b", {{"#a\xe2\x80\x8b", 1, 0}}},
        // Inside brackets, after a continuation, on a last line without a line break.
        {"f(1,  # one\n  2)\nx = 1 + \\\n  2  # two\n# last",
         {{"# one", 1, 6}, {"# two", 4, 5}, {"# last", 5, 0}}},
        // Columns count characters however long the line; lines far apart.
        {"# a\n" + std::string(30, '\n') +
             "s = '\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80' * 3 + 'abcdefgh'  # b\n"
             "\n\n\n\n\n# c\n",
         {{"# a", 1, 0}, {"# b", 32, 28}, {"# c", 38, 0}}},
        // A `#` inside a string is no comment.
        {"s = '#no'  # yes\n", {{"# yes", 1, 11}}},
        // Lines end at line feeds only: after a lone carriage return the column runs on.
        {"x = 1\r# a\ry = 2 # b\r", {{"# a", 1, 6}, {"# b", 1, 16}}},
        // A comment inside a replacement field.
        {"f'''{x  # c\n}'''\n", {{"# c", 1, 8}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comments_of(c.source).rows, c.rows) << c.source;
    }
}

TEST(ExtractComments, RangesOffCharacterBoundariesGiveEmptyTextAndColumnZero) {
    const std::string source = "\xc3\xa9# a\n";
    const positions::LineIndex lines(source);
    const python_syntax::CommentToken tokens[] = {
        {2, 5},   // well formed
        {1, 5},   // starts inside the é
        {2, 1},   // ends before it starts
        {2, 99},  // ends past the source
        {99, 100},
    };
    const std::vector<CommentRow> expected = {
        {"# a", 1, 1}, {"", 1, 0}, {"", 1, 1}, {"", 1, 1}, {"", 2, 0}};
    EXPECT_EQ(extract_comment(tokens, source, lines), expected);
}

}  // namespace
}  // namespace tovra::facts::families::comment
