/*
 * Compares two readings of one JSON document: cut into ranges at its largest list and read side by
 * side, or read whole. The whole reading is the reference, and the other must give an equal value
 * and the same listed texts, or the same error message. Spellings draws random tokens, from which
 * collection() builds a Generated document whose prefix, elements and separators stay apart, so
 * that a test can plant a fault in a chosen element or at a cut. Direct calls of
 * read_side_by_side() show whether the ranges were really used, which detail::read() would hide by
 * falling back to the whole.
 */
#include "platform/json/detail/side_by_side.hpp"

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/interruption/interruption.hpp"
#include "platform/json/detail/list_cuts.hpp"
#include "platform/json/reader.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::platform::json {
namespace {

// Documents of any size read side by side, in ranges of a few hundred bytes; or never.
constexpr detail::SideBySide kAlwaysApart{0, 300, 4};
constexpr detail::SideBySide kNeverApart{std::numeric_limits<std::size_t>::max(), 0, 0};

// Cuts with the range settings of kAlwaysApart, so that a test can learn whether and where a
// document is divided. The last argument follows the number of workers (two workers give 2 * 4 =
// 8), so tests look range positions up here instead of fixing them.
std::optional<detail::ListCuts> cuts_of(std::string_view document) {
    return detail::cut_largest_list(document, kMaximumDepth, kAlwaysApart.range_bytes,
                                    workers::worker_count() * kAlwaysApart.ranges_per_worker);
}

// Random values written in every spelling the reader takes: escapes the writer uses and others,
// raw UTF-8, brackets and commas inside strings, integers at the 64-bit edges, white space
// anywhere between tokens.
class Spellings {
  public:
    // A fixed seed repeats the same draws, so a failure can be run again.
    explicit Spellings(std::uint32_t seed) : random_(seed) {}

    std::string space() {
        static const char* const kSpaces[] = {"", "", "", " ", "\n  ", "\r\n\t"};
        return kSpaces[pick(std::size(kSpaces))];
    }

    std::string scalar() {
        static const char* const kScalars[] = {
            "0",    "-1",   "9223372036854775807", "-9223372036854775808", "18446744073709551615",
            "true", "false", "null",               "4096"};
        return pick(3) == 0 ? kScalars[pick(std::size(kScalars))] : string();
    }

    // Joins zero to four pieces. Each piece is made of whole escapes and whole characters, so they
    // stay valid in any order: an escaped backslash followed by an escaped quote still leaves the
    // string open until the quote added at the end.
    std::string string() {
        static const char* const kPieces[] = {
            "plain text", R"(\n)", R"(\u00e9)", R"(\u00E9)",      R"(\/)",  "caf\xc3\xa9",
            "\xf0\x9f\x98\x80", R"(\ud83d\ude00)", R"(\")",  R"(\\)", "[", "]}{,:", "\x7f",
            R"(\u001b)", R"(\\\")"};
        std::string text = "\"";
        for (std::size_t i = pick(5); i > 0; --i) {
            text += kPieces[pick(std::size(kPieces))];
        }
        return text + '"';
    }

    // A list or object nested `levels` deep at most.
    std::string value(std::size_t levels) {
        // Level zero ends the recursion with a scalar. One draw in three also ends it early, which
        // mixes scalars and containers at the same depth.
        if (levels == 0 || pick(3) == 0) {
            return scalar();
        }
        const bool object = pick(2) == 0;
        std::string text = object ? "{" : "[";
        const std::size_t count = pick(4);
        for (std::size_t i = 0; i < count; ++i) {
            text += (i > 0 ? "," : "") + space();
            if (object) {
                // Keys are numbered within their object because the reader refuses a repeated key,
                // and a random one could make a document invalid by chance.
                text += "\"k" + std::to_string(i) + "\"" + space() + ":" + space();
            }
            text += value(levels - 1) + space();
        }
        return text + (object ? "}" : "]");
    }

    // Gives 0 to count - 1; count must not be zero.
    std::size_t pick(std::size_t count) { return random_() % count; }

  private:
    std::mt19937 random_;
};

// A document whose list holds `elements` objects, each marked `{"i":<its index>,` first.
struct Generated {
    std::string prefix;
    std::vector<std::string> elements;
    // One fewer than the elements: separators[i] stands between elements i and i + 1.
    std::vector<std::string> separators;  // before each element but the first
    std::string suffix;

    std::string text() const {
        std::string text = prefix;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            text += (i > 0 ? separators[i - 1] : "") + elements[i];
        }
        return text + suffix;
    }
    // Where element `index` starts in text().
    std::size_t start_of(std::size_t index) const {
        // Adds up everything in front of the element. With a prefix of 10 bytes, elements of 5 and
        // separators of 1, element 2 starts at 10 + 6 + 6 = 22. White space after the opening
        // bracket belongs to the prefix, so the offset is that of the element's own brace.
        std::size_t at = prefix.size();
        for (std::size_t i = 0; i < index; ++i) {
            at += elements[i].size() + separators[i].size();
        }
        return at;
    }
};

// Contributions, each with findings nested `levels` deep at most, some holding a long text
// written as the writer writes it (listed as such) and some not.
Generated collection(std::uint32_t seed, std::size_t count, std::size_t levels,
                     bool long_texts = true) {
    // Findings start at level six: root, payload, contributions, element and findings list come
    // first. The deepest level is therefore 5 + levels, which a caller that sets a depth limit
    // must allow for.
    Spellings spell(seed);
    Generated document;
    document.prefix = R"({"kind":"collection","payload":{"contributions":[)" + spell.space();
    for (std::size_t i = 0; i < count; ++i) {
        std::string element = "{\"i\":" + std::to_string(i) + ",\"findings\":[";
        for (std::size_t f = spell.pick(4); f > 0; --f) {
            element += spell.value(levels) + (f > 1 ? "," : "");
        }
        element += "]";
        if (long_texts && i % 9 == 4) {
            // The length grows with the index (70,004 letters in element 4, 70,013 in element 13),
            // so listed texts that were swapped or put in the wrong order would not compare equal.
            element += R"(,"text":")" + std::string(70'000 + i, 'a') + R"(\n\u00e9")";
        }
        if (long_texts && i % 9 == 7) {
            // The writer leaves a solidus unescaped, so this text is long enough to be listed but
            // must not be.
            element += R"(,"text":")" + std::string(70'000, 'b') + R"(\/")";
        }
        document.elements.push_back(element + "}");
        if (i > 0) {
            document.separators.push_back(spell.space() + "," + spell.space());
        }
    }
    document.suffix = spell.space() + R"(]},"schema_version":4})";
    return document;
}

struct Reading {
    result::Result<Value, ReadError> value;
    std::vector<CanonicalText> listed;
};

Reading read_with(std::string_view document, std::size_t depth, const detail::SideBySide& how,
                  TextsAhead* ahead = nullptr) {
    std::vector<CanonicalText> listed;
    auto value = detail::read(document, depth, listed, ahead, how);
    return Reading{std::move(value), std::move(listed)};
}

// Offsets into the document must be equal, but the decoded texts are compared by content, since
// each reading holds its own. The size is asserted first to keep the loop within both lists; that
// assertion leaves only this helper, not the calling test.
void expect_same_listing(const Reading& apart, const Reading& whole, const std::string& where) {
    ASSERT_EQ(apart.listed.size(), whole.listed.size()) << where;
    for (std::size_t i = 0; i < whole.listed.size(); ++i) {
        const CanonicalText& a = apart.listed[i];
        const CanonicalText& w = whole.listed[i];
        EXPECT_EQ(a.raw_begin, w.raw_begin) << where;
        EXPECT_EQ(a.raw_end, w.raw_end) << where;
        EXPECT_EQ(std::string_view(a.data, a.size), std::string_view(w.data, w.size)) << where;
    }
}

// Valid documents read side by side (the reading in ranges is taken, not left to the whole) give
// what reading them whole gives, listed texts included.
TEST(JsonReaderSideBySide, ReadsValidDocumentsAsTheWholeReaderDoes) {
    Spellings spell(7);
    std::string scalars = "[";
    for (int i = 0; i < 3000; ++i) {
        scalars += (i > 0 ? "," : "") + spell.space() + spell.scalar();
    }
    scalars += "]";
    std::string one_large_element = R"([1,{"inner":[)";
    for (int i = 0; i < 400; ++i) {
        one_large_element += (i > 0 ? "," : "") + spell.value(4);
    }
    one_large_element += R"(]},"x"])";
    const struct {
        const char* name;
        std::string document;
        std::size_t depth;
    } cases[] = {
        {"a collection", collection(1, 300, 3).text(), kMaximumDepth},
        {"a collection with much white space", collection(2, 200, 2).text(), kMaximumDepth},
        // The list nests 3 deep; its elements' findings reach 12 levels within them at most.
        {"nesting up to the limit", collection(3, 300, 10).text(), 15},
        {"an element at the depth limit",
         [] {
             Generated document = collection(6, 100, 2);
             // Goes in before the element's closing brace. The element is the fourth level, so
             // eleven lists more reach 15, exactly the limit given with this case.
             document.elements[50].insert(document.elements[50].size() - 1,
                                          R"(,"deep":)" + std::string(11, '[') +
                                              std::string(11, ']'));
             return document.text();
         }(),
         15},
        {"the root a list of scalars", "\t " + scalars + " \n", kMaximumDepth},
        {"a list inside one element that holds most", one_large_element, kMaximumDepth},
    };
    for (const auto& c : cases) {
        // Without this, a document too small or too plain to be cut would prove nothing about
        // ranges.
        const auto cuts = cuts_of(c.document);
        ASSERT_TRUE(cuts.has_value()) << c.name;
        EXPECT_GE(cuts->ranges.size(), 4U) << c.name;
        const Reading whole = read_with(c.document, c.depth, kNeverApart);
        ASSERT_TRUE(whole.value) << c.name << ": " << whole.value.error().message;
        std::vector<CanonicalText> listed;
        TextsAhead* no_ahead = nullptr;
        // An empty result means that the reading in ranges gave up. It is asked directly here, and
        // once more below through detail::read(), which callers use.
        const auto apart =
            detail::read_side_by_side(c.document, c.depth, listed, no_ahead, kAlwaysApart);
        ASSERT_TRUE(apart.has_value()) << c.name;
        EXPECT_EQ(*apart, whole.value.value()) << c.name;
        // The listed entries point into the texts held by apart, which has to outlive this
        // comparison.
        expect_same_listing(Reading{*apart, listed}, whole, c.name);
        const Reading full = read_with(c.document, c.depth, kAlwaysApart);
        ASSERT_TRUE(full.value) << c.name;
        EXPECT_EQ(full.value.value(), whole.value.value()) << c.name;
        expect_same_listing(full, whole, c.name);
    }
}

// Texts decoded ahead while the document arrived are taken over by the ranges that hold them,
// and by the rest, alike.
TEST(JsonReaderSideBySide, TakesOverTextsDecodedAhead) {
    Generated document = collection(4, 60, 2);
    const std::string megabyte_text(std::size_t{1} << 20, 'm');
    // Inserts before the last character, which is the closing brace of the element, or of the root
    // when applied to the suffix.
    const auto before_closing = [](std::string& text, const std::string& member) {
        text.insert(text.size() - 1, member);
    };
    // The four long texts lie before the list, in two elements and after the list. Each has at
    // least a megabyte, as a text just below that is not decoded ahead. The one with an escaped
    // solidus is taken over but not listed.
    document.prefix.insert(1, R"("before":")" + megabyte_text + R"(x",)");
    before_closing(document.elements[17], R"(,"long":")" + megabyte_text + R"(\u00e9")");
    before_closing(document.elements[40], R"(,"long":")" + megabyte_text + R"(\/")");
    before_closing(document.suffix, R"(,"after":")" + megabyte_text + R"(")");
    const std::string text = document.text();
    // Feeds the document as a growing prefix, 65,536 bytes more each time. Each reading gets an
    // object of its own, because reading takes the decoded texts over.
    const auto taken_ahead = [&text] {
        TextsAhead ahead;
        for (std::size_t arrived = 0; arrived < text.size();) {
            arrived = std::min(text.size(), arrived + 65536);
            ahead.take(std::string_view(text).substr(0, arrived));
        }
        return ahead;
    };
    TextsAhead whole_ahead = taken_ahead();
    const Reading whole = read_with(text, kMaximumDepth, kNeverApart, &whole_ahead);
    ASSERT_TRUE(whole.value) << whole.value.error().message;
    TextsAhead apart_ahead = taken_ahead();
    TextsAhead* ahead = &apart_ahead;
    std::vector<CanonicalText> listed;
    const auto apart =
        detail::read_side_by_side(text, kMaximumDepth, listed, ahead, kAlwaysApart);
    ASSERT_TRUE(apart.has_value());
    EXPECT_EQ(*apart, whole.value.value());
    expect_same_listing(Reading{*apart, listed}, whole, "with texts decoded ahead");
}

// Invalid documents, wherever the fault lies (in a range, next to a cut, in the last range,
// around the list), are refused with the message of the whole reader, which reads them again.
TEST(JsonReaderSideBySide, RefusesInvalidDocumentsWithTheWholeReadersMessage) {
    const Generated valid = collection(5, 300, 3);
    const std::string valid_text = valid.text();
    const auto cuts = cuts_of(valid_text);
    ASSERT_TRUE(cuts.has_value());
    ASSERT_GE(cuts->ranges.size(), 3U);
    // The elements that begin a range, and those just before them.
    const auto element_at = [&](std::size_t offset) {
        for (std::size_t i = 0; i < valid.elements.size(); ++i) {
            if (valid.start_of(i) == offset) {
                return i;
            }
        }
        ADD_FAILURE() << "no element starts at " << offset;
        return std::size_t{0};
    };
    const std::size_t second_range = element_at(cuts->ranges[1].begin);
    const std::size_t third_range = element_at(cuts->ranges[2].begin);
    const std::size_t last = valid.elements.size() - 1;
    // The first element, both sides of the first cut, the middle of the second range, and the last
    // element.
    const std::size_t places[] = {0, second_range - 1, second_range, (second_range + third_range) / 2,
                                  last};
    const struct {
        const char* name;
        std::string marked;  // what follows the element's mark
    } faults[] = {
        {"a syntax error", ",,"},
        {"a repeated key", R"(,"i":0,)"},
        {"a fraction", ".5,"},
        // The list nests 3 deep, the element 4: twelve levels more are one too many.
        {"one level too deep", R"(,"deep":)" + std::string(12, '[') + std::string(12, ']') + ","},
        {"bytes that are not UTF-8", ",\"\xff\":1,"},
        {"a string left open", ",\"open:1,"},
        {"a closing bracket too many", "]],"},
    };
    std::vector<std::pair<std::string, std::string>> documents;  // name, text
    for (const auto& fault : faults) {
        for (const std::size_t place : places) {
            Generated broken = valid;
            std::string& element = broken.elements[place];
            const std::string mark = "{\"i\":" + std::to_string(place);
            // The fault replaces the comma after the mark, hence the + 1. For element 7 the mark
            // is {"i":7 and the fraction fault makes it {"i":7.5, with the rest of the element
            // unchanged.
            element = mark + fault.marked + element.substr(mark.size() + 1);
            documents.emplace_back(std::string(fault.name) + " in element " + std::to_string(place),
                                   broken.text());
        }
    }
    for (const char* separator : {",,", " ", ", ]"}) {
        Generated broken = valid;
        // This separator comes just before the element that begins the second range, so the fault
        // sits exactly at the cut.
        broken.separators[second_range - 1] = separator;
        documents.emplace_back("a cut's comma as \"" + std::string(separator) + "\"",
                               broken.text());
    }
    {
        Generated broken = valid;
        broken.suffix.insert(0, ",");
        documents.emplace_back("a comma after the last element", broken.text());
        // Starting again from the valid document keeps each case to a single fault.
        broken = valid;
        broken.prefix.insert(1, R"("payload":0,)");
        documents.emplace_back("a repeated key before the list", broken.text());
        broken = valid;
        broken.suffix.insert(broken.suffix.size() - 1, ",");
        documents.emplace_back("a syntax error after the list", broken.text());
    }
    {
        std::string numbers = "[0";
        for (int i = 1; i < 3000; ++i) {
            // At 1500 the text runs "1499 71500": the 7 joins the number after it, leaving two
            // numbers with only a space between.
            numbers += (i == 1500 ? " 7" : ",") + std::to_string(i);
        }
        documents.emplace_back("two numbers without a comma between", numbers + "]");
        documents.emplace_back("a hundred thousand lists open", std::string(100'000, '['));
    }
    for (const auto& [name, document] : documents) {
        const Reading whole = read_with(document, 15, kNeverApart);
        ASSERT_FALSE(whole.value) << name;
        std::vector<CanonicalText> listed;
        TextsAhead* no_ahead = nullptr;
        EXPECT_FALSE(detail::read_side_by_side(document, 15, listed, no_ahead, kAlwaysApart))
            << name;
        // Texts listed by ranges that were read before the fault was found must go too, since the
        // values they point into are dropped.
        EXPECT_TRUE(listed.empty()) << name;
        const Reading apart = read_with(document, 15, kAlwaysApart);
        ASSERT_FALSE(apart.value) << name;
        EXPECT_EQ(apart.value.error().message, whole.value.error().message) << name;
        EXPECT_TRUE(apart.listed.empty()) << name;
    }
    // What the whole reader takes though its quick reader gives up, read alike.
    const std::string marked = "\xEF\xBB\xBF" + valid_text;
    const Reading whole = read_with(marked, kMaximumDepth, kNeverApart);
    const Reading apart = read_with(marked, kMaximumDepth, kAlwaysApart);
    ASSERT_TRUE(whole.value && apart.value);
    EXPECT_EQ(apart.value.value(), whole.value.value());
}

// Bytes that matter to the structure put anywhere, one at a time: whatever the document becomes,
// reading it side by side answers what reading it whole answers.
TEST(JsonReaderSideBySide, AnswersAsTheWholeReaderWhateverByteChanges) {
    // Long texts are left out so that a random position often hits structure instead of a run of
    // letters, and a thousand rounds stay quick.
    const std::string valid = collection(9, 80, 3, false).text();
    const char kBytes[] = {'"', '\\', '[', ']', '{', '}', ',', ':', ' ', '0', 'u', '\xff', '\x01'};
    std::mt19937 random(11);
    for (int round = 0; round < 1000; ++round) {
        std::string document = valid;
        const std::size_t at = random() % document.size();
        // The new byte may equal the old one or be harmless inside a string, so a round can end in
        // a value or in a refusal; both are compared.
        document[at] = kBytes[random() % std::size(kBytes)];
        const std::string where = "byte " + std::to_string(at) + " made '" + document[at] + "'";
        const Reading whole = read_with(document, 12, kNeverApart);
        const Reading apart = read_with(document, 12, kAlwaysApart);
        ASSERT_EQ(apart.value.ok(), whole.value.ok()) << where;
        if (!whole.value) {
            EXPECT_EQ(apart.value.error().message, whole.value.error().message) << where;
            continue;
        }
        EXPECT_EQ(apart.value.value(), whole.value.value()) << where;
        expect_same_listing(apart, whole, where);
    }
}

// An interrupted call ends with the interruption, not with a value or a refusal.
TEST(JsonReaderSideBySide, StopsWhenItsCallIsInterrupted) {
    const std::string document = collection(8, 200, 2).text();
    // The check itself says no, so only the explicit interrupt() can be what stops the reading.
    interruption::Watch watch([] { return false; });
    watch.interrupt();
    std::vector<CanonicalText> listed;
    EXPECT_THROW((void)detail::read(document, kMaximumDepth, listed, nullptr, kAlwaysApart),
                 interruption::Interrupted);
}

}  // namespace
}  // namespace tovra::platform::json
