#include "facts/facts/main/extract_comments.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facts/facts/detail/wording/text.hpp"
#include "platform/python_syntax/parser.hpp"

namespace tovra::facts::facts {
namespace {

namespace python_syntax = platform::python_syntax;

std::vector<CommentRow> comments_of(std::string_view source) {
    const auto parsed = python_syntax::parse_module(source);
    EXPECT_TRUE(parsed.ok()) << source;
    return main::extract_comments(parsed.comments(), parsed.source(),
                                  positions::LineIndex(parsed.source()));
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
        // A `#` inside a string is no comment.
        {"s = '#no'  # yes\n", {{"# yes", 1, 11}}},
        // Lines end at line feeds only: after a lone carriage return the column runs on.
        {"x = 1\r# a\ry = 2 # b\r", {{"# a", 1, 6}, {"# b", 1, 16}}},
        // A comment inside a replacement field.
        {"f'''{x  # c\n}'''\n", {{"# c", 1, 8}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comments_of(c.source), c.rows) << c.source;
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
    EXPECT_EQ(main::extract_comments(tokens, source, lines), expected);
}

TEST(PythonSpace, IsTheSetThatStrStripRemoves) {
    const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,
                               0x1E,   0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000,
                               0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t c : spaces) {
        EXPECT_TRUE(detail::wording::is_python_space(c)) << static_cast<unsigned>(c);
    }
    const char32_t others[] = {0x00, 0x08,   0x0E,   0x1B,   0x21,   0x84,   0x86,
                               0x9F, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x110000};
    for (const char32_t c : others) {
        EXPECT_FALSE(detail::wording::is_python_space(c)) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(detail::wording::strip_python_space(" \t\xe2\x80\x80"), "");
    EXPECT_EQ(detail::wording::strip_python_space("\xff a \xff"), "\xff a \xff");
}

}  // namespace
}  // namespace tovra::facts::facts
