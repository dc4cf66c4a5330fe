#include "platform/json/reader.hpp"

#include <algorithm>
#include <string>
#include <vector>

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
    // The refusal names where the list or object too deep opens, as a syntax error would.
    const std::pair<std::string, std::string> too_deep[] = {
        {"[[[]]]", "line 1, column 3"},
        {R"({"a":{"b":[]}})", "line 1, column 11"},
        {"[[\"[[\", \"\\\"{\"], [3,\n  [4]]]", "line 2, column 3"},
        {"\xEF\xBB\xBF[[[]]]", "line 1, column 6"},
    };
    for (const auto& [text, where] : too_deep) {
        EXPECT_EQ(reread(text, 2), "error: lists and objects nest deeper than 2 levels at " + where)
            << text;
    }

    const std::string at_limit = std::string(kMaximumDepth, '[') + std::string(kMaximumDepth, ']');
    EXPECT_EQ(reread(at_limit), at_limit);
    const std::string million(1'000'000, '[');
    EXPECT_EQ(reread(million),
              "error: lists and objects nest deeper than 512 levels at line 1, column 513");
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

// A long text is listed as written alike exactly when writing what was read gives its raw form
// again, wherever a spelling that the writer would not use sits: in a text read at once, or in
// one read in pieces side by side (from a megabyte on), at its start, in its middle or at its end.
TEST(JsonReader, ListsLongTextsExactlyWhenWritingThemGivesTheirRawForm) {
    const std::vector<std::pair<const char*, std::string>> fragments{
        {"plain", "abc"},
        {"writer's escapes", R"(\" \\ \b \t \n \f \r \u001b \u007f \u00e9 \uffff \ud83d\ude00)"},
        {"escaped solidus", R"(\/)"},
        {"capital hexadecimal digits", R"(\u001B)"},
        {"capital digits in a pair", R"(\uD83D\ude00)"},
        {"capital digits in a pair's second half", R"(\ud83d\uDE00)"},
        {"a letter escaped", R"(\u0041)"},
        {"a line feed escaped by number", R"(\u000a)"},
        {"a quote escaped by number", R"(\u0022)"},
        {"raw UTF-8", "\xc3\xa9"},
        {"raw DEL", "\x7f"},
    };
    for (const std::size_t size : {std::size_t{70'000}, std::size_t{1'200'000}}) {
        const std::string filler(size / 2, 'x');
        for (const auto& [name, fragment] : fragments) {
            for (const int place : {0, 1, 2}) {
                const std::string raw = place == 0   ? fragment + filler + filler
                                        : place == 1 ? filler + fragment + filler
                                                     : filler + filler + fragment;
                const std::string document = R"({"short":"s","long":[")" + raw + R"("]})";
                std::vector<CanonicalText> listed;
                auto value = read(document, kMaximumDepth, listed);
                ASSERT_TRUE(value) << name;
                const std::string& text = *value.value().field("long")->items()->front().as_str();
                std::string written;
                ASSERT_TRUE(write_string(text, written));
                const bool alike = written == '"' + raw + '"';
                const std::string where = std::string(name) + " at place " + std::to_string(place) +
                                          " of " + std::to_string(size) + " bytes";
                ASSERT_EQ(listed.size(), alike ? 1U : 0U) << where;
                if (alike) {
                    EXPECT_EQ(listed[0].data, text.data()) << where;
                    EXPECT_EQ(listed[0].size, text.size()) << where;
                    EXPECT_EQ(document.substr(listed[0].raw_begin,
                                              listed[0].raw_end - listed[0].raw_begin),
                              raw)
                        << where;
                }
            }
        }
    }
    // Short texts are not listed, nor anything of a document that is refused after a long text.
    std::vector<CanonicalText> listed;
    ASSERT_TRUE(read(R"({"a":"short"})", kMaximumDepth, listed));
    EXPECT_TRUE(listed.empty());
    const std::string long_text(100'000, 'y');
    EXPECT_FALSE(read(R"({"a":")" + long_text + R"(","b":1.5})", kMaximumDepth, listed));
    EXPECT_TRUE(listed.empty());
}

// The texts of a document decoded ahead while it arrives in slices of `slice` bytes.
TextsAhead ahead_of(const std::string& document, std::size_t slice,
                    std::size_t until = std::string::npos) {
    TextsAhead ahead;
    // Two copies taken in turn: the bytes that arrived need not stay where they were.
    std::string copies[2];
    const std::size_t end = std::min(document.size(), until);
    for (std::size_t arrived = 0, turn = 0; arrived < end; ++turn) {
        const std::size_t more = std::min(end - arrived, slice);
        for (std::string& copy : copies) {
            copy.append(document, arrived, more);
        }
        arrived += more;
        ahead.take(copies[turn % 2]);
    }
    return ahead;
}

// Long texts decoded while their document arrives, in slices that end anywhere (inside an
// escape, a surrogate pair, a UTF-8 sequence, a run of backslashes, just before a closing
// quote), are those the reader gives: reading with them answers the same value and lists the
// same texts written alike; a text that does not decode, or never closes, is left to the reader.
TEST(JsonReader, TextsDecodedAheadAreThoseTheReaderGives) {
    const std::size_t megabyte = std::size_t{1} << 20;
    std::string escapes;  // the writer's escapes and others, every few bytes
    while (escapes.size() < 3 * megabyte / 2) {
        escapes += R"(ab\u001b[1m \"q\" \\\\ \ud83d\ude00 \u00e9 \/ \u00E9 )";
        escapes += "\\n\xc3\xa9\x7f\\t";
    }
    const std::string plain(megabyte + 10, 'p');
    const std::string backslashes = std::string(megabyte, 'b') + R"(\\\\\\\\\")";
    const struct {
        const char* name;
        std::string document;
        std::size_t decoded_ahead;  // texts
    } cases[] = {
        {"one long text", R"({"a":")" + plain + R"("})", 1},
        {"escapes everywhere", R"({"e":")" + escapes + R"(","p":")" + plain + R"("})", 2},
        {"backslashes before the closing quote", R"(["s",")" + backslashes + R"(",1])", 1},
        {"just below a megabyte", R"(["x",")" + plain.substr(0, megabyte - 1) + R"("])", 0},
        {"a long key", "{\"" + plain + R"(":")" + escapes + R"("})", 2},
        {"a bad escape late in a long text", R"(["x",")" + plain + R"(\q"])", 0},
        {"a lone surrogate", R"(["x",")" + plain + R"(\ud83d "])", 0},
        {"a control byte", R"(["x",")" + plain + "\x01" + R"("])", 0},
        {"a long text that never closes", R"(["x",")" + plain, 0},
        {"a short text after a long one", R"(["x",")" + plain + R"(","y"])", 1},
    };
    for (const auto& [name, document, decoded_ahead] : cases) {
        std::vector<CanonicalText> listed_alone;
        const auto alone = read(document, kMaximumDepth, listed_alone);
        for (const std::size_t slice : {std::size_t{4093}, std::size_t{65536}, megabyte + 7,
                                        document.size()}) {
            const std::string where = std::string(name) + ", slices of " + std::to_string(slice);
            // What was decoded ahead is what the reader decodes at the same place.
            TextsAhead seen = ahead_of(document, slice);
            std::size_t decoded = 0;
            for (std::size_t at = 0; at < document.size(); ++at) {
                if (const TextsAhead::Text* text = seen.decoded_at(at)) {
                    ++decoded;
                    ASSERT_EQ(document[text->raw_end], '"') << where;
                    const auto single = read('"' + document.substr(at, text->raw_end - at) + '"');
                    ASSERT_TRUE(single) << where;
                    EXPECT_EQ(*single.value().as_str(), text->text) << where;
                }
            }
            EXPECT_EQ(decoded, decoded_ahead) << where;
            TextsAhead ahead = ahead_of(document, slice);
            std::vector<CanonicalText> listed;
            const auto with_ahead = read(document, kMaximumDepth, listed, &ahead);
            ASSERT_EQ(with_ahead.ok(), alone.ok()) << where;
            if (!alone.ok()) {
                EXPECT_EQ(with_ahead.error().message, alone.error().message) << where;
                continue;
            }
            EXPECT_EQ(with_ahead.value(), alone.value()) << where;
            ASSERT_EQ(listed.size(), listed_alone.size()) << where;
            for (std::size_t i = 0; i < listed.size(); ++i) {
                EXPECT_EQ(listed[i].size, listed_alone[i].size) << where;
                EXPECT_EQ(listed[i].raw_begin, listed_alone[i].raw_begin) << where;
                EXPECT_EQ(listed[i].raw_end, listed_alone[i].raw_end) << where;
            }
            if (slice != 65536) {
                continue;
            }
            // Decoding ahead stopped part way, inside a text or just before the end: the reading
            // takes the texts decoded whole and decodes the rest itself, to the same value.
            for (const std::size_t until : {document.size() / 3, document.size() - 1}) {
                TextsAhead stopped = ahead_of(document, slice, until);
                std::vector<CanonicalText> listed_stopped;
                const auto with_stopped = read(document, kMaximumDepth, listed_stopped, &stopped);
                ASSERT_TRUE(with_stopped.ok()) << where << ", stopped at " << until;
                EXPECT_EQ(with_stopped.value(), alone.value()) << where << ", stopped at " << until;
                EXPECT_EQ(listed_stopped.size(), listed_alone.size()) << where;
            }
        }
    }
}

}  // namespace
}  // namespace tovra::platform::json

