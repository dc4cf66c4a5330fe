/*
 * Checks how LineIndex turns byte offsets into line numbers counted from 1 and into source ranges,
 * including empty text, a final line feed, carriage returns and offsets past the end.
 */
#include "platform/text/line_index.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tovra::platform::text {
namespace {

// A call keeps its commas inside parentheses, so it can stand in EXPECT_EQ, where a braced list
// could not.
SourceRange range(std::uint64_t start, std::uint64_t end, std::uint64_t start_line,
                  std::uint64_t end_line) {
    return {start, end, start_line, end_line};
}

TEST(LineRanges, EmptyTextHasOneLine) {
    const LineIndex index("");
    EXPECT_EQ(index.line_starts(), std::vector<std::uint64_t>{0});
    EXPECT_EQ(index.length(), 0u);
    EXPECT_EQ(index.line_number(0), 1u);
    EXPECT_EQ(index.line_number(7), 1u);
    EXPECT_EQ(index.source_range(0, 0), range(0, 0, 1, 1));
}

TEST(LineRanges, LineFeedBelongsToTheLineItEnds) {
    const LineIndex index("a\nb");
    EXPECT_EQ(index.line_starts(), (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(index.line_number(1), 1u);
    EXPECT_EQ(index.line_number(2), 2u);
    EXPECT_EQ(index.source_range(0, 3), range(0, 3, 1, 3));
    EXPECT_EQ(index.source_range(0, 2), range(0, 2, 1, 2));  // ends just after the feed
}

TEST(LineRanges, TextEndingInLineFeedHasAnEmptyLastLine) {
    const LineIndex index("a\n");
    EXPECT_EQ(index.line_number(2), 2u);
    EXPECT_EQ(index.source_range(2, 2), range(2, 2, 2, 2));
}

TEST(LineRanges, CarriageReturnIsAnOrdinaryByte) {
    EXPECT_EQ(LineIndex("a\rb").line_starts(), std::vector<std::uint64_t>{0});
    const LineIndex crlf("a\r\nb");
    EXPECT_EQ(crlf.line_number(1), 1u);  // the CR before the feed
    EXPECT_EQ(crlf.line_number(3), 2u);
}

TEST(LineRanges, RangesAreClampedToTheText) {
    const LineIndex index("a\nb");
    const std::uint64_t end_line = index.line_number(3);
    EXPECT_EQ(index.source_range(5, 9), range(3, 3, end_line, end_line));
    EXPECT_EQ(index.source_range(2, 1), range(2, 2, 2, 2));  // end before start: empty at start
    EXPECT_EQ(index.source_range(1, 99), range(1, 3, 1, 3));
}

}  // namespace
}  // namespace tovra::platform::text
