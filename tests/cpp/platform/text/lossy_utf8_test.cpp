#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

namespace tovra::platform::text {
namespace {

TEST(LossyUtf8, EachMaximalIllFormedPartBecomesOneReplacement) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + r + "b"},                      // invalid lead byte
        {"\x80\x80", r + r},                  // lone continuation bytes
        {"\xC0\xAF", r + r},                  // overlong two-byte form
        {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xE2\x9C", r},                      // cut short at the end
        {"\xE2\x9C"
         "a",
         r + "a"},  // cut short before ASCII
        {"\xF0\x9F\x98"
         "\xC3\xA9",
         r + "\xC3\xA9"},  // cut short before a character
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
        {"0123456789abcdef\xFF"
         "ghijklmnopqrstuv\xC3\xA9wxyz\xE2\x9C",
         "0123456789abcdef" + r + "ghijklmnopqrstuv\xC3\xA9wxyz" + r},  // long ASCII runs
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(lossy_utf8(input), expected);
        EXPECT_EQ(is_valid_utf8(input), input == expected);
    }
}

}  // namespace
}  // namespace tovra::platform::text
