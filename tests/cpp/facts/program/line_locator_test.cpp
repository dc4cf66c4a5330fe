#include "facts/positions/line_locator.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tovra::facts::positions {
namespace {

// Every offset of each text, and offsets past its end, give what the line index's search gives.
TEST(LineLocator, LocatesEveryOffsetAsTheLineIndexDoes) {
    std::string mixed;
    for (int line = 0; line < 300; ++line) {
        mixed += std::string(static_cast<std::size_t>((line * 37) % 150), 'x') + "\n";
    }
    const std::vector<std::string> texts = {
        "",
        "x",
        "\n",
        "no line break at all, and longer than one block of sixty-four bytes, to cross one",
        std::string(200, '\n'),                             // blocks full of line starts
        "a\r\nb\rc\n" + std::string(63, 'y') + "\n\n",      // only line feeds break lines
        std::string(64, 'z') + "\n" + std::string(63, 'z'), // a line start on a block's edge
        mixed,
    };
    for (const std::string& text : texts) {
        const LineIndex lines(text);
        const LineLocator locator(lines);
        for (std::uint64_t offset = 0; offset <= text.size() + 70; ++offset) {
            const LinePosition expected = lines.locate(offset);
            const LinePosition found = locator.locate(offset);
            ASSERT_EQ(found.line, expected.line) << "offset " << offset << " of " << text.size();
            ASSERT_EQ(found.column, expected.column) << "offset " << offset << " of " << text.size();
        }
        EXPECT_EQ(locator.locate(UINT64_MAX).line, lines.locate(UINT64_MAX).line);
    }
}

}  // namespace
}  // namespace tovra::facts::positions
