#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/line_index.hpp"

namespace tovra::platform::text {
namespace {

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

TEST(LineStartOffsets, OnlyLineFeedsBreakLines) {
    struct Case {
        std::string source;
        std::vector<std::uint64_t> starts;
    };
    const Case cases[] = {
        {"", {0}},
        {"a\nb", {0, 2}},
        {"a\n", {0, 2}},  // the empty line after a final line feed counts
        {"a\r\nb", {0, 3}},
        {"a\rb\x0c\x0b", {0}},  // carriage return, form feed and vertical tab do not break
        {"\n\n", {0, 1, 2}},
        {"a\xe2\x80\xa8"
         "b",
         {0}},  // nor does the Unicode line separator
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line_start_offsets(c.source), c.starts) << c.source;
    }
}

TEST(LineIndex, LocatesOffsetsClampedToTheSource) {
    struct Case {
        std::string source;
        std::uint64_t offset;
        LinePosition expected;
    };
    const Case cases[] = {
        {"", 0, {1, 0}},
        {"", 7, {1, 0}},
        {"a\nb", 1, {1, 1}},  // the line feed belongs to the line it ends
        {"a\nb", 2, {2, 0}},
        {"a\nb", 3, {2, 1}},
        {"a\nb", 99, {2, 1}},
        {"a\n", 2, {2, 0}},
        {"a\r\nb", 1, {1, 1}},
        {"a\r\nb", 3, {2, 0}},
        {"a\rb", 2, {1, 2}},       // a lone carriage return is an ordinary byte
        {"\xc3\xa9x", 2, {1, 2}},  // columns count bytes
        {"\xc3\xa9x", 1, {1, 1}},  // inside a character: that byte's column
        {"x\n\xc3\xa9y", 4, {2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineIndex(c.source).locate(c.offset), c.expected) << c.source << " @" << c.offset;
    }
}

// A line longer than 32 bits can count (the line count itself cannot be reached in a test).
TEST(LineIndex, SaturatesColumnsInsteadOfWrapping) {
    const std::uint64_t long_line = std::uint64_t{1} << 33;
    const LineIndex one_line(std::vector<std::uint64_t>{0}, long_line);
    EXPECT_EQ(one_line.locate(long_line), (LinePosition{1, kMax}));
    EXPECT_EQ(one_line.locate(kMax), (LinePosition{1, kMax}));
}

TEST(LineIndex, AddsTheFirstLineStartWhenMissing) {
    const LineIndex index(std::vector<std::uint64_t>{4}, 8);
    EXPECT_EQ(index.line_starts(), (std::vector<std::uint64_t>{0, 4}));
    EXPECT_EQ(index.locate(2), (LinePosition{1, 2}));
}

}  // namespace
}  // namespace tovra::platform::text
