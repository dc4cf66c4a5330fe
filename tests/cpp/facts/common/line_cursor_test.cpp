#include "facts/positions/line_cursor.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::facts::positions {
namespace {

// Offsets in any order, past the end included, land where the line index places them.
TEST(LineCursor, LocatesAsTheLineIndexInAnyOrder) {
    std::string text = "a\n\nbc\n";
    for (int line = 0; line < 40; ++line) {
        text += std::string(static_cast<std::size_t>(line % 7), 'x') + "\n";
    }
    text += "last";
    const LineIndex lines(text);
    const std::uint64_t end = text.size();
    const std::vector<std::vector<std::uint64_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},                // line by line
        {0, 40, 41, 60, end - 1, end, end + 5},            // leaps forward, past the end
        {end, 50, 49, 3, 2, 0},                            // backwards
        {30, 2, 31, 90, 5, 91, 1, end + 1, 0, 44, 44, 7},  // back and forth, repeated
    };
    for (const auto& offsets : orders) {
        LineCursor cursor(lines);
        for (const std::uint64_t offset : offsets) {
            EXPECT_EQ(cursor.locate(offset), lines.locate(offset)) << offset;
        }
    }
    const LineIndex empty("");
    LineCursor cursor(empty);
    EXPECT_EQ(cursor.locate(0), empty.locate(0));
    EXPECT_EQ(cursor.locate(3), empty.locate(3));
}

}  // namespace
}  // namespace tovra::facts::positions
