#include "facts/program/detail/source_lines.hpp"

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

}  // namespace
}  // namespace tovra::facts::program
