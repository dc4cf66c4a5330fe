#include "platform/json/reader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/json/writer.hpp"

namespace tovra::platform::json {
namespace {

// The canonical text of what was read, or "error: <message>".
std::string reread(std::string_view text, std::size_t maximum_depth = kMaximumDepth) {
    auto value = read(text, maximum_depth);
    if (!value) {
        return "error: " + value.error().message;
    }
    std::string out;
    EXPECT_TRUE(write_value(value.value(), out));
    return out;
}

TEST(JsonReader, KeepsMemberOrderAndIntegerTexts) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"( {"b": 1, "a": [true, false, null], "c": {}} )",
         R"({"b":1,"a":[true,false,null],"c":{}})"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"18446744073709551615", "18446744073709551615"},
        {"-0", "0"},
        {R"("\u00e9\ud83d\ude00\/")", R"("\u00e9\ud83d\ude00/")"},
        {"\"caf\xc3\xa9\"", R"("caf\u00e9")"},
        {"[]", "[]"},
        // Long texts, whose plain runs are copied eight bytes at a time, with escapes and
        // multi-byte characters at and across the block edges.
        {"[\"0123456789abcdef\\n01234567\\u001b[31mred\\u001b[0m caf\xc3\xa9 1234567\xf0\x9f\x98\x80"
         "\xe0\xa0\x80\\\"\\\\ tail text\", \"\\u0000\"]",
         R"(["0123456789abcdef\n01234567\u001b[31mred\u001b[0m caf\u00e9 1234567\ud83d\ude00\u0800\"\\ tail text","\u0000"])"},
        {"{\"key with a long name\" : [ -12 , 0 , 7 ]\r\n}", R"({"key with a long name":[-12,0,7]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reread(c.text), c.expected) << c.text;
    }
}

TEST(JsonReader, RefusesWhatThisSystemDoesNotKeep) {
    using namespace std::string_view_literals;
    const struct {
        std::string_view text;
        const char* message_part;
    } cases[] = {
        {"1.0", "the number 1.0 is not an integer"},
        {"[1e2]", "the number 1e2 is not an integer"},
        {"18446744073709551616", "the number 18446744073709551616 is not an integer"},
        {"-9223372036854775809", "is not an integer"},
        {R"({"a":1,"b":2,"a":3})", "the key \"a\" is repeated"},
        {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k5":9})",
         "the key \"k5\" is repeated"},
        {"[1,]", "line 1, column 4: syntax error"},
        {"{\n  \"a\": 1,\n  \"b\": tru\n}", "line 4, column 0"},
        {"1 2", "syntax error"},
        {"", "unexpected end of input"},
        {"\"\xff\"", "invalid string"},
        {R"("\ud800")", "surrogate"},
        {"\"a\0b\""sv, "control character"},
        {"[0123]", "syntax error"},
        {"[-]", "syntax error"},
        {"\"abcdefgh\xed\xa0\x80\"", "invalid string"},
        {"\"abcdefgh\xe0\x9f\xbf\"", "invalid string"},
        {"\"abcdefgh\xf4\x90\x80\x80\"", "invalid string"},
        {"\"abcdefghijklmnop\x1f\"", "control character"},
        {R"("abcdefgh\ude00")", "surrogate"},
        {R"("abcdefgh\ud83dx")", "surrogate"},
        {R"({"a":1} )" "x", "syntax error"},
    };
    for (const auto& c : cases) {
        const std::string result = reread(c.text);
        EXPECT_EQ(result.rfind("error: ", 0), 0u) << c.text << " -> " << result;
        EXPECT_NE(result.find(c.message_part), std::string::npos) << c.text << " -> " << result;
    }
}

TEST(JsonReader, BoundsNestingWithoutRecursing) {
    EXPECT_EQ(reread("[[[]]]", 3), "[[[]]]");
    EXPECT_EQ(reread("[[[]]]", 2), "error: lists and objects nest deeper than 2 levels");
    EXPECT_EQ(reread(R"({"a":{"b":[]}})", 2).substr(0, 6), "error:");

    const std::string at_limit = std::string(kMaximumDepth, '[') + std::string(kMaximumDepth, ']');
    EXPECT_EQ(reread(at_limit), at_limit);
    const std::string million(1'000'000, '[');
    EXPECT_EQ(reread(million), "error: lists and objects nest deeper than 512 levels");
}

TEST(JsonReader, ReadsObjectsWithManyMembers) {
    std::string text = "{";
    for (int i = 0; i < 200'000; ++i) {
        text += (i > 0 ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += "}";
    auto value = read(text);
    ASSERT_TRUE(value.ok());
    ASSERT_EQ(value.value().members()->size(), 200'000u);
    EXPECT_EQ(*value.value().members()->back().second.integer_text(), "199999");
}

// Long texts are read into room made for them at once, found by their closing quote: quotes and
// backslashes escaped anywhere, also just before the closing quote, must not mislead it.
TEST(JsonReader, ReadsLongTextsWhateverTheirEscapes) {
    const std::string block(70'000, 'a');
    const struct {
        const char* name;
        std::string raw;      // between the quotes
        std::string decoded;  // what the text holds
    } cases[] = {
        {"plain", block, block},
        {"escaped quote after a long run", block + R"(\")" + block, block + '"' + block},
        {"escaped backslash before the closing quote", block + R"(\\)", block + '\\'},
        {"three backslashes and a quote", block + R"(\\\")", block + R"(\")"},
        {"escapes before the long run", R"(\n\u00e9\\)" + block, "\n\xc3\xa9\\" + block},
        {"many short escapes",
         [] {
             std::string raw;
             for (int i = 0; i < 20'000; ++i) {
                 raw += R"(ab\"c\\d\u001b)";
             }
             return raw;
         }(),
         [] {
             std::string text;
             for (int i = 0; i < 20'000; ++i) {
                 text += "ab\"c\\d\x1b";
             }
             return text;
         }()},
    };
    for (const auto& c : cases) {
        const std::string document = R"({"a":")" + c.raw + R"(","b":["x",")" + c.raw + R"("]})";
        auto value = read(document);
        ASSERT_TRUE(value.ok()) << c.name;
        const Value& read_value = value.value();
        EXPECT_EQ(*read_value.field("a")->as_str(), c.decoded) << c.name;
        EXPECT_EQ(*read_value.field("b")->items()->back().as_str(), c.decoded) << c.name;
    }
    EXPECT_FALSE(read(R"({"a":")" + block).ok()) << "a long text without its closing quote";
}

}  // namespace
}  // namespace tovra::platform::json
