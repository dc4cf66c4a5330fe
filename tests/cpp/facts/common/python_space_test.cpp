/*
 * Checks which code points is_python_space accepts, and that strip_python_space trims UTF-8 text
 * at both ends only.
 */
#include "facts/common/python_space.hpp"

#include <gtest/gtest.h>

namespace tovra::facts::common {
namespace {

TEST(PythonSpace, IsTheSetThatStrStripRemoves) {
    const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,
                               0x1E,   0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000,
                               0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (const char32_t c : spaces) {
        EXPECT_TRUE(is_python_space(c)) << static_cast<unsigned>(c);
    }
    // Mostly near misses of the accepted values, such as 0x1B and 0x21 around 0x1C to 0x20;
    // 0x110000 is one past the last Unicode code point.
    const char32_t others[] = {0x00, 0x08,   0x0E,   0x1B,   0x21,   0x84,   0x86,
                               0x9F, 0x180E, 0x200B, 0x200C, 0x2060, 0xFEFF, 0x110000};
    for (const char32_t c : others) {
        EXPECT_FALSE(is_python_space(c)) << static_cast<unsigned>(c);
    }
    EXPECT_EQ(strip_python_space(" \t\xe2\x80\x80"), "");
    // The spaces stand inside the 0xFF bytes, so nothing is trimmed.
    EXPECT_EQ(strip_python_space("\xff a \xff"), "\xff a \xff");
}

}  // namespace
}  // namespace tovra::facts::common
