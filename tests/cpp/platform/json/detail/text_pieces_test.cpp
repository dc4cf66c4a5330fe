#include "platform/json/detail/text_pieces.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace tovra::platform::json::detail {
namespace {

// What an independent reader makes of the inside of a string: its text, or nothing when it is
// refused.
std::optional<std::string> independent(const std::string& raw) {
    try {
        return nlohmann::json::parse("\"" + raw + "\"").get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Every piece size from the smallest to a few dozen bytes, with the fragment moved across each
// byte of a stretch of plain text, so that the even cuts fall before, inside and after it.
TEST(JsonTextPieces, CutsNeverChangeTheTextNorTheVerdict) {
    const struct {
        const char* name;
        std::string fragment;
        bool valid;
    } cases[] = {
        {"short escapes", R"(\n\"\\\/\b\f\r\t)", true},
        {"one-byte escape", R"(\u0041)", true},
        {"two-byte escape", R"(\u00e9)", true},
        {"three-byte escape", R"(\u20AC)", true},
        {"surrogate pair", R"(\ud83d\ude00)", true},
        {"surrogate pairs back to back", R"(\ud83d\ude00\udbff\udfff)", true},
        {"escaped backslash then u", R"(\\u0041)", true},
        {"even backslashes", R"(\\\\\\)", true},
        {"dense escapes", R"(\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n)", true},
        {"two-byte UTF-8", "\xc3\xa9\xc3\xa9", true},
        {"three-byte UTF-8", "\xe2\x82\xac\xe0\xa0\x80", true},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", true},
        {"every width in a row", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9", true},
        {"unknown escape", R"(\x)", false},
        {"bad hex digit", R"(\u12G4)", false},
        {"short hex", R"(\u12 )", false},
        {"lone high surrogate", R"(\ud83d)", false},
        {"lone low surrogate", R"(\ude00)", false},
        {"high surrogate then no low", R"(\ud83d\u0041)", false},
        {"high surrogate then short escape", R"(\ud83d\n)", false},
        {"stray continuation byte", "\x80", false},
        {"cut two-byte sequence", "\xc3", false},
        {"cut three-byte sequence", "\xe2\x82", false},
        {"cut four-byte sequence", "\xf0\x9f\x98", false},
        {"overlong form", "\xc0\xaf", false},
        {"surrogate in UTF-8", "\xed\xa0\x80", false},
        {"above the last code point", "\xf4\x90\x80\x80", false},
        {"control byte", "\x01", false},
        {"raw quote", "\"", false},
        {"raw DEL", "\x7f", true},
        {"escaped DEL", R"(\u007f)", true},
        {"escaped control", R"(\u001b[1m)", true},
    };
    const std::string plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const auto& c : cases) {
        for (std::size_t before = 0; before <= 40; ++before) {
            const std::string raw = plain.substr(0, before) + c.fragment + plain;
            const std::optional<std::string> expected = independent(raw);
            ASSERT_EQ(expected.has_value(), c.valid) << c.name;
            for (std::size_t piece_bytes = 1; piece_bytes <= 40; ++piece_bytes) {
                std::string out = "kept";
                bool canonical = false;
                const bool decoded = decode_text(raw, piece_bytes, out, &canonical);
                ASSERT_EQ(decoded, c.valid) << c.name << ", " << before << ", " << piece_bytes;
                EXPECT_EQ(out, decoded ? "kept" + *expected : "kept")
                    << c.name << ", " << before << ", " << piece_bytes;
                if (decoded) {
                    // Told spelled as the writer spells it exactly when writing gives the raw form.
                    std::string written;
                    ASSERT_TRUE(write_string(*expected, written));
                    EXPECT_EQ(canonical, written == "\"" + raw + "\"")
                        << c.name << ", " << before << ", " << piece_bytes;
                }
            }
        }
    }
    std::string out;
    EXPECT_TRUE(decode_text("", 16, out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(decode_text("abc\\", 1, out)) << "a backslash at the very end";
}

// Texts of megabytes, which the reader decodes in pieces on the worker pool, read as the
// independent reader reads them; one fault deep inside makes the whole document refused.
TEST(JsonTextPieces, ReaderDecodesHugeTextsInPieces) {
    std::string raw;
    for (int i = 0; raw.size() < (std::size_t{3} << 20); ++i) {
        raw += "line " + std::to_string(i) + R"(: \"caf)" "\xc3\xa9" R"(\" \u20ac\ud83d\ude00 )"
               "\xf0\x9f\x98\x80" R"(\\path\n)";
    }
    const std::string document = R"({"a":")" + raw + R"(","b":")" + raw + R"("})";
    const auto value = read(document);
    ASSERT_TRUE(value.ok());
    const std::optional<std::string> expected = independent(raw);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(*value.value().field("a")->as_str(), *expected);
    EXPECT_EQ(*value.value().field("b")->as_str(), *expected);

    for (const char* fault : {R"(\ud83d)", "\xc3", R"(\q)", "\x1f"}) {
        std::string faulty = raw;
        faulty.insert(faulty.size() / 3 * 2, fault);
        const auto refused = read(R"({"a":")" + faulty + R"("})");
        ASSERT_FALSE(refused.ok()) << fault;
        EXPECT_NE(refused.error().message.find("parse error"), std::string::npos)
            << refused.error().message;
    }
}

}  // namespace
}  // namespace tovra::platform::json::detail
