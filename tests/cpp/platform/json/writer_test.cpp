#include "platform/json/writer.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace tovra::platform::json {
namespace {

// What the writer appends, written after text already there (long values are written into
// their place in the whole text); the string text's counted size must be what is written.
constexpr std::string_view kBefore = "before:";

std::string written(const Value& value, std::size_t maximum_depth = kMaximumDepth) {
    std::string out(kBefore);
    return write_value(value, out, maximum_depth) ? out.substr(kBefore.size()) : "refused";
}

std::string string_text(std::string_view text) {
    std::string out(kBefore);
    const std::optional<std::size_t> counted = written_string_size(text);
    if (!write_string(text, out)) {
        EXPECT_FALSE(counted.has_value());
        return "refused";
    }
    out.erase(0, kBefore.size());
    EXPECT_EQ(counted, out.size());
    return out;
}

TEST(JsonWriter, EscapesEveryCharacterClass) {
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        {"plain ~ text", R"("plain ~ text")"},
        {"\"\\/", R"("\"\\/")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x0b\x1f\x7f", 5), R"("\u0000\u0001\u000b\u001f\u007f")"},
        {"\xc3\xa9", R"("\u00e9")"},                // U+00E9
        {"\xe2\x82\xac", R"("\u20ac")"},            // U+20AC
        {"\xef\xbf\xbf", R"("\uffff")"},            // U+FFFF
        {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},  // U+1F600
        {"\xf4\x8f\xbf\xbf", R"("\udbff\udfff")"},  // U+10FFFF
        {"a\xc3\xa9z", R"("a\u00e9z")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string_text(c.text), c.expected);
    }
}

// Plain runs are scanned eight bytes at a time: an escaped character is found wherever it falls
// in a block, and a long plain text is copied whole.
TEST(JsonWriter, EscapesAtEveryPlaceOfALongText) {
    const struct {
        std::string character;
        std::string escape;
    } cases[] = {
        {"\"", R"(\")"}, {"\\", R"(\\)"},       {"\x1f", R"(\u001f)"},
        {"\x7f", R"(\u007f)"}, {"\n", R"(\n)"}, {"\xc3\xa9", R"(\u00e9)"},
        {"~", "~"},
    };
    for (const auto& c : cases) {
        for (std::size_t offset = 0; offset <= 17; ++offset) {
            const std::string before(offset, 'a');
            const std::string after(20, 'b');
            EXPECT_EQ(string_text(before + c.character + after),
                      "\"" + before + c.escape + after + "\"")
                << c.escape << " at " << offset;
        }
    }
    EXPECT_EQ(string_text(std::string(9, 'a') + "\xff" + std::string(9, 'b')), "refused");
}

// A text of megabytes is written in pieces of a megabyte side by side: a character of any width
// that straddles where a piece would end, at each of its bytes, comes out as in a short text, and
// bytes that are not UTF-8 there are refused.
TEST(JsonWriter, WritesALongTextInPiecesAsAShortOne) {
    constexpr std::size_t kUnit = 1024;  // a megabyte is a whole number of units
    const std::string characters[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    for (const std::string& character : characters) {
        const std::string written = string_text(character);
        const std::string escape = written.substr(1, written.size() - 2);
        for (std::size_t split = 1; split < character.size(); ++split) {
            // Every unit starts `split` bytes into the character, so each megabyte ends there.
            const std::string unit = character + std::string(kUnit - character.size(), 'a');
            std::string text(kUnit - split, 'a');
            std::string expected = "\"" + text;
            while (text.size() < (std::size_t{4} << 20)) {
                text += unit;
                expected += escape + unit.substr(character.size());
            }
            EXPECT_EQ(string_text(text), expected + "\"") << escape << " split at " << split;
            const std::size_t boundary = std::size_t{2} << 20;
            for (const auto& [at, broken] :
                 {std::pair<std::size_t, std::string>{boundary, "\xff"},
                  {boundary + 100, "\xc3"},
                  {boundary - split + character.size(), std::string(5, '\x80')}}) {
                std::string damaged = text;
                damaged.replace(at, broken.size(), broken);
                EXPECT_EQ(string_text(damaged), "refused") << escape << " split at " << split;
            }
        }
    }
}

// A list of a thousand elements and more is written in runs side by side: elements of every kind,
// a nested long list among them, come out in order as each alone writes them, and an element that
// cannot be written, in any run, refuses the whole value.
TEST(JsonWriter, WritesALongListInRunsAsAShortOne) {
    Value::List inner;
    for (int i = 0; i < 1500; ++i) {
        inner.push_back(Value::integer(std::to_string(i)));
    }
    Value::List items;
    std::string expected = "[";
    for (int i = 0; i < 3000; ++i) {
        Value item = i % 4 == 0   ? Value::string("t\xc3\xa9" + std::to_string(i))
                     : i % 4 == 1 ? Value::object({{"k", Value::boolean(i % 3 == 0)}})
                     : i % 4 == 2 ? Value()
                                  : Value::integer("-" + std::to_string(i));
        if (i == 1700) {
            item = Value::list(inner);
        }
        expected += (i > 0 ? "," : "") + written(item);
        items.push_back(std::move(item));
    }
    EXPECT_EQ(written(Value::list(items)), expected + "]");
    for (const std::size_t at : {std::size_t{0}, std::size_t{1023}, std::size_t{2999}}) {
        Value::List broken = items;
        broken[at] = Value::list({Value::string("\xff")});
        EXPECT_EQ(written(Value::list(std::move(broken))), "refused") << at;
    }
    EXPECT_EQ(written(Value::list(items), 1), "refused") << "the nested list is too deep";
}

TEST(JsonWriter, RefusesTextThatIsNotUtf8) {
    const char* const cases[] = {
        "\xff",              // not a lead byte
        "\xc3",              // truncated
        "\xc0\xaf",          // overlong
        "\xe0\x80\xaf",      // overlong
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // above U+10FFFF
        "\xe2\x28\xa1",      // bad continuation
    };
    for (const char* text : cases) {
        EXPECT_EQ(string_text(text), "refused") << text;
    }
    EXPECT_EQ(written(Value::list({Value::string("\xff")})), "refused");
    EXPECT_EQ(written(Value::object({{"\xff", Value()}})), "refused");
}

TEST(JsonWriter, WritesMembersInStoredOrderWithoutSpaces) {
    const Value value = Value::object({
        {"z", Value::list({Value::integer("-12"), Value::boolean(true), Value()})},
        {"a", Value::object()},
        {"", Value::string("")},
    });
    EXPECT_EQ(written(value), R"({"z":[-12,true,null],"a":{},"":""})");
}

TEST(JsonWriter, BoundsNesting) {
    Value deep = Value::list();
    for (int i = 0; i < 2; ++i) {
        deep = Value::list({std::move(deep)});
    }
    EXPECT_EQ(written(deep, 3), "[[[]]]");
    EXPECT_EQ(written(deep, 2), "refused");
    EXPECT_EQ(written(Value::integer("5"), 0), "5");
}

TEST(JsonValue, Accessors) {
    const Value object = Value::object({{"a", Value::integer("1")}, {"a", Value::integer("2")}});
    ASSERT_NE(object.field("a"), nullptr);
    EXPECT_EQ(*object.field("a")->integer_text(), "1");
    EXPECT_EQ(object.field("b"), nullptr);
    EXPECT_EQ(Value::list().field("a"), nullptr);
    EXPECT_EQ(*Value::string("s").as_str(), "s");
    EXPECT_EQ(Value::integer("1").as_str(), nullptr);

    const struct {
        const char* digits;
        std::optional<std::int64_t> expected;
    } integers[] = {
        {"0", 0},
        {"+7", 7},
        {"-0", 0},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-1", std::nullopt},
        {"+-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : integers) {
        EXPECT_EQ(Value::integer(c.digits).as_nonnegative_i64(), c.expected) << c.digits;
    }
    EXPECT_EQ(Value::string("1").as_nonnegative_i64(), std::nullopt);
}

TEST(JsonValue, EqualityIsOrderSensitiveAndKindStrict) {
    const Value ab = Value::object({{"a", Value()}, {"b", Value()}});
    const Value ba = Value::object({{"b", Value()}, {"a", Value()}});
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, Value(ab));
    EXPECT_NE(Value::integer("1"), Value::string("1"));
    EXPECT_NE(Value::list(), Value::object());
    EXPECT_EQ(Value::list({Value::boolean(false)}), Value::list({Value::boolean(false)}));
}

}  // namespace
}  // namespace tovra::platform::json
