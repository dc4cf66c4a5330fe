#include "platform/text/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text/utf8.hpp"

namespace tovra::platform::text {
namespace {

TEST(PreviousCodePointStart, StepsBackOverWholeCodePointsOnly) {
    const std::string_view text = "a\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(previous_code_point_start(text, 6), 3u);
    EXPECT_EQ(previous_code_point_start(text, 3), 1u);
    EXPECT_EQ(previous_code_point_start(text, 1), 0u);
    // A dangling continuation byte stands alone, as reading forward sees it.
    const std::string_view broken = "a\x80\x80";
    EXPECT_EQ(previous_code_point_start(broken, 3), 2u);
    EXPECT_EQ(previous_code_point_start(broken, 2), 1u);
}

TEST(IsCodePointBoundary, TellsStartsFromContinuationBytes) {
    const std::string_view text = "a\xC3\xA9";
    EXPECT_TRUE(is_code_point_boundary(text, 0));
    EXPECT_TRUE(is_code_point_boundary(text, 1));
    EXPECT_FALSE(is_code_point_boundary(text, 2));
    EXPECT_TRUE(is_code_point_boundary(text, 3));
}

TEST(AppendUtf8, EncodesEveryLength) {
    for (const std::string_view text : {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        std::string out;
        append_utf8(out, decode_code_point(text, 0).value);
        EXPECT_EQ(out, text);
    }
}

TEST(Properties, FollowTheCharacterDatabaseRatherThanCLocaleClasses) {
    EXPECT_TRUE(is_alphabetic(U'\u00E9'));
    EXPECT_TRUE(is_alphabetic(U'\u0345'));  // combining iota: Alphabetic though not a letter
    EXPECT_FALSE(is_alphabetic(U'_'));
    EXPECT_TRUE(is_numeric(U'\u00B2'));  // superscript two (No)
    EXPECT_TRUE(is_numeric(U'\u00BC'));  // one quarter (No)
    EXPECT_TRUE(is_numeric(U'\u2167'));  // Roman numeral eight (Nl)
    EXPECT_TRUE(is_numeric(U'\u0663'));  // Arabic-Indic three (Nd)
    EXPECT_FALSE(is_numeric(U'x'));
    EXPECT_TRUE(is_white_space(U'\u00A0'));
    EXPECT_TRUE(is_white_space(U'\u3000'));
    EXPECT_TRUE(is_white_space(U'\x0B'));
    EXPECT_FALSE(is_white_space(U'\u200B'));  // zero-width space is not White_Space
    EXPECT_FALSE(is_white_space(U'\x1C'));
    EXPECT_TRUE(is_uppercase(U'Q'));
    EXPECT_TRUE(is_uppercase(U'\u00C9'));   // Lu
    EXPECT_TRUE(is_uppercase(U'\u2160'));   // Roman numeral one (Nl, Other_Uppercase)
    EXPECT_TRUE(is_uppercase(U'\u24B6'));   // circled capital A (So, Other_Uppercase)
    EXPECT_FALSE(is_uppercase(U'\u01C5'));  // titlecase Dz is not Uppercase
    EXPECT_FALSE(is_uppercase(U'q'));
    EXPECT_FALSE(is_uppercase(U'1'));
    // Undecodable bytes have no properties.
    EXPECT_FALSE(is_uppercase(kUndecodableByte + 0xC3));
    EXPECT_FALSE(is_alphanumeric(kUndecodableByte + 0xC3));
    EXPECT_FALSE(is_white_space(kUndecodableByte + 0xA0));
}

TEST(Properties, PrintableCharactersAndGraphemeExtenders) {
    const struct {
        char32_t c;
        bool printable;
        bool extends;
    } cases[] = {
        {U'a', true, false},      {U' ', true, false},    {U'~', true, false},
        {U'\t', false, false},    {0x7F, false, false},   {0xA0, false, false},
        {0xE9, true, false},      {0x301, true, true},    {0x200B, false, false},
        {0x200C, false, true},    {0x2028, false, false}, {0x3000, false, false},
        {0xE000, false, false},   {0xD800, false, false}, {0x1F600, true, false},
        {0x10FFFF, false, false}, {0x378, false, false},  {kUndecodableByte, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_printable(c.c), c.printable) << static_cast<std::uint32_t>(c.c);
        EXPECT_EQ(extends_grapheme(c.c), c.extends) << static_cast<std::uint32_t>(c.c);
    }
}

TEST(AppendLowerCase, UsesTheFullMappingOfOneCodePoint) {
    const struct {
        char32_t c;
        std::string_view lower;
    } cases[] = {
        {U'A', "a"},
        {U'\u00C4', "\xC3\xA4"},
        {U'\u00DF', "\xC3\x9F"},              // sharp s has no lower-case change
        {U'\u0130', "i\xCC\x87"},             // dotted capital I: two code points
        {U'\u03A3', "\xCF\x83"},              // capital sigma alone: medial form
        {U'\U00010400', "\xF0\x90\x90\xA8"},  // Deseret, outside the BMP
        {U'7', "7"},
        {kUndecodableByte + 0xFF, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        append_lower_case(out, c.c);
        EXPECT_EQ(out, c.lower) << static_cast<std::uint32_t>(c.c);
    }
}

TEST(LowerCase, MapsWholeTextsWithTheirContext) {
    const struct {
        std::string_view text;
        std::string_view lower;
    } cases[] = {
        {"README.md", "readme.md"},
        {"", ""},
        {"\xC3\x84/\xC3\x96.TXT", "\xC3\xA4/\xC3\xB6.txt"},
        {"\xCE\x91\xCE\xA3", "\xCE\xB1\xCF\x82"},          // a capital sigma ending a word
        {"\xCE\x91\xCE\xA3.txt", "\xCE\xB1\xCF\x83.txt"},  // one inside a word
        {"\xC4\xB0", "i\xCC\x87"},
        {"\xC8\xBA\xC8\xBA\xC8\xBA", "\xE2\xB1\xA5\xE2\xB1\xA5\xE2\xB1\xA5"},  // grows
        {"A\xFF", "A\xFF"},  // not UTF-8: left as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lower_case(c.text), c.lower) << c.text;
    }
}

TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim(" \t\xC2\xA0"
                   "a b\xE3\x80\x80\n"),
              "a b");
    EXPECT_EQ(trim("\xE2\x80\x8B"
                   "a"),
              "\xE2\x80\x8B"
              "a");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim_start("  a  "), "a  ");
    EXPECT_EQ(trim_end("  a  "), "  a");
    EXPECT_EQ(trim_end("a \x80"), "a \x80");
    // ASCII and wider white space mixed at both ends, and bytes that are no character.
    EXPECT_EQ(trim_start("\r\n \xE3\x80\x80\x0B\xC2\xA0x \xE3\x80\x80"), "x \xE3\x80\x80");
    EXPECT_EQ(trim_end("\xE3\x80\x80x\xC2\xA0\f \xE2\x80\x83\t"), "\xE3\x80\x80x");
    EXPECT_EQ(trim_end("x\xE3\x80 "), "x\xE3\x80");
    EXPECT_EQ(trim_start(" \x80x"), "\x80x");
    EXPECT_EQ(trim("\x1F x \x7F"), "\x1F x \x7F");
    EXPECT_EQ(trim("\t\n\v\f\r "), "");
}

}  // namespace
}  // namespace tovra::platform::text
