/*
 * Checks UTF-8 validation against a table of byte strings, then walks a mixed string with the
 * decoder and compares every value and length it reports.
 */
#include "platform/text/utf8.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::platform::text {
namespace {

TEST(Utf8, ValidityFollowsTheStrictDefinition) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain ascii", true},
        {"caf\xc3\xa9", true},
        {"\xe6\x97\xa5\xe6\x9c\xac", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xf4\x8f\xbf\xbf", true},      // U+10FFFF
        {std::string("a\0b", 3), true},  // NUL is a character
        {"caf\xe9", false},              // Latin-1
        {"\xc0\x80", false},             // overlong NUL
        {"\xe0\x80\xaf", false},         // overlong "/"
        {"\xed\xa0\x80", false},         // surrogate U+D800
        {"\xf4\x90\x80\x80", false},     // above U+10FFFF
        {"\xe6\x97", false},             // truncated
        {"\x80", false},                 // lone continuation byte
        {"\xff", false},
    };
    for (const auto& [bytes, valid] : cases) {
        EXPECT_EQ(is_valid_utf8(bytes), valid) << testing::PrintToString(bytes);
    }
}

TEST(Utf8, DecodingStepsOverOneCodePointOrOneBadByte) {
    // The explicit length 3 keeps the NUL, where a plain literal would end. The bytes are 10 in
    // all, and 0xe9 is a lead byte followed by 0xf0, which cannot continue it.
    const std::string text = std::string("a\0\x7f", 3) + "\xc3\xa9\xe9\xf0\x9f\x98\x80";
    std::vector<std::pair<char32_t, std::size_t>> seen;
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decode_code_point(text, at);
        seen.emplace_back(decoded.value, decoded.length);
        // Every step must be at least 1 or the loop would not end; here the offsets are 0, 1, 2,
        // 3, 5 and 6.
        at += decoded.length;
    }
    // The bad byte is reported as kUndecodableByte plus its own value and takes one byte, so the
    // emoji after it still decodes whole.
    const std::vector<std::pair<char32_t, std::size_t>> expected = {
        {U'a', 1},         {0, 1}, {0x7f, 1}, {U'\u00e9', 2}, {kUndecodableByte + 0xe9, 1},
        {U'\U0001F600', 4}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tovra::platform::text
