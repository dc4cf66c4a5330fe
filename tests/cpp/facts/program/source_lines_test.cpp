#include "facts/program/detail/source_lines.hpp"

#include <string>

#include <gtest/gtest.h>

namespace tovra::facts::program {
namespace {

TEST(SourceLines, CountsAsPythonSplitlines) {
    const struct {
        std::string_view source;
        std::size_t lines;
    } cases[] = {
        {"", 0},
        {"\n", 1},
        {"a\n", 1},
        {"a", 1},
        {"a\r\n\ra", 3},
        {"a\fb", 2},
        {"a\vb\x1c"
         "c\x1d"
         "d\x1e",
         4},
        {"a\r\rb", 3},
        {"a\xc2\x85"
         "b",
         2},  // NEL
        {"a\xe2\x80\xa8"
         "b\xe2\x80\xa9",
         2},                          // LINE and PARAGRAPH SEPARATOR
        {"\xc3\xa9\xe2\x80\xaa", 1},  // U+202A is no break
        {"\n\n", 2},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(detail::count_source_lines(item.source), item.lines) << item.source;
    }
}

// Sources are read sixteen bytes at a time: every kind of break, and bytes that only look like the
// start of one, at every position around the first two block boundaries, with text after it or
// none.
TEST(SourceLines, CountsBreaksWhereverTheyFall) {
    const struct {
        std::string_view text;
        bool breaks;
    } marks[] = {
        {"\n", true},
        {"\r", true},
        {"\r\n", true},
        {"\v", true},
        {"\f", true},
        {"\x1c", true},
        {"\x1d", true},
        {"\x1e", true},
        {"\xc2\x85", true},
        {"\xe2\x80\xa8", true},
        {"\xe2\x80\xa9", true},
        {"\xc2\xa9", false},
        {"\xe2\x80\xaa", false},
        {"\t", false},
        {"\x1f", false},
        {"\x0e", false},
        {"\n\n", true},  // two breaks: one line more
    };
    for (const auto& mark : marks) {
        for (std::size_t before = 0; before <= 40; ++before) {
            for (const std::size_t after : {0, 1, 30}) {
                const std::string source =
                    std::string(before, 'a') + std::string(mark.text) + std::string(after, 'b');
                std::size_t lines = 1;
                if (mark.breaks) {
                    lines = (mark.text == "\n\n" ? 2 : 1) + (after > 0 ? 1 : 0);
                }
                EXPECT_EQ(detail::count_source_lines(source), lines)
                    << "mark " << static_cast<int>(static_cast<unsigned char>(mark.text[0]))
                    << " after " << before << " bytes, then " << after;
            }
        }
    }
}

TEST(SourceLines, CountsManyLinesOfEveryLength) {
    for (std::size_t length = 0; length <= 20; ++length) {
        std::string source;
        for (int line = 0; line < 50; ++line) {
            source += std::string(length, 'x') + (line % 7 == 3 ? "\r\n" : "\n");
        }
        EXPECT_EQ(detail::count_source_lines(source), 50u) << length;
        EXPECT_EQ(detail::count_source_lines(source + "tail"), 51u) << length;
    }
}

}  // namespace
}  // namespace tovra::facts::program
