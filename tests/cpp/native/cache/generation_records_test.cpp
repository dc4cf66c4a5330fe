// Validators and builders of generation records, table by table. Values are written as JSON
// text so that each case reads like the record it stands for.

#include "native/cache/detail/records/generation_records.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "native/cache/detail/records/findings.hpp"
#include "native/cache/detail/records/observations.hpp"
#include "native/cache/detail/records/publication_candidate.hpp"
#include "native/cache/detail/records/schema_fields.hpp"
#include "native/cache/record_codec.hpp"
#include "json_values.hpp"

namespace tovra::native::cache::detail::records {
namespace {

// Two well-formed fingerprints, 64 lowercase hex digits each, that differ in every digit, so using
// one where the other belongs fails on comparison and not on shape.
const std::string kGlobal(64, 'a');
const std::string kSource(64, 'b');

using test_support::json;
using test_support::text_of;

// The kind is a filler: metadata_is_current, decode_index and decode_collection accept records
// built here, so none of them insists on a particular one. The fingerprint stays empty unless
// given, which suits them as well; stored_result builds its record itself because the fingerprint
// counts there.
DecodedRecord record_of(const std::string& payload, std::string fingerprint = "") {
    return DecodedRecord{"kind", std::move(fingerprint), json(payload)};
}

// A valid fault of a.py with some members replaced by the given JSON texts.
std::string fault(std::initializer_list<std::pair<std::string, std::string>> replaced = {}) {
    const std::pair<std::string, std::string> members[] = {
        {"code", R"("TFA001")"}, {"column", "0"},       {"line", "1"},
        {"message", R"("m")"},   {"path", R"("a.py")"}, {"remediation", "null"}};
    std::string text = "{";
    for (const auto& [key, original] : members) {
        // A replacement whose name matches no member is dropped without notice, so a misspelt name
        // would quietly give back the valid fault. If a name is given twice, the last one wins.
        std::string value = original;
        for (const auto& [name, replacement] : replaced) {
            value = name == key ? replacement : value;
        }
        text += (text.size() > 1 ? ",\"" : "\"") + key + "\":" + value;
    }
    return text + "}";
}

// The accepted codes fit two forms: TF, a capital letter and exactly three digits, or X, optional
// capital letters and at least one digit. `X1A` fails because a letter follows the digits, `TFA01`
// and `TFA0011` for a digit too few or too many, and `XQA12 ` because the whole text must match,
// trailing space included.
TEST(GenerationRecords, RuleCodes) {
    for (const char* code : {"TFA001", "TFZ999", "X1", "XQA12", "X007"}) {
        EXPECT_TRUE(valid_rule_code(code)) << code;
    }
    // The bytes d9 a0 are U+0660, an Arabic-Indic zero: a digit to Unicode, but not one of the
    // ASCII digits a code is made of.
    for (const char* code : {"TFA01", "TFa001", "TFA0011", "XA", "X1A", "X", "x1", "TPDG024", "",
                             "TFA00\xd9\xa0", "XQA12 "}) {
        EXPECT_FALSE(valid_rule_code(code)) << code;
    }
}

TEST(GenerationRecords, RelativePaths) {
    struct Case {
        const char* path;
        bool without_dot;
        bool with_dot;
    };
    // The flag matters for `.` alone; the other rows answer the same either way. A `..` is refused
    // as a whole component wherever it stands, while `..b` is an ordinary name. An inner `.`
    // component, a doubled slash and a trailing slash pass, but a leading `./` does not, and nor
    // do an absolute path, an empty one or one with a backslash.
    const Case cases[] = {
        {"a", true, true},      {"a/b.py", true, true},   {"a//b/", true, true},
        {"a/./b", true, true},  {".hidden", true, true},  {"a/..b", true, true},
        {".", false, true},     {"", false, false},       {"./a", false, false},
        {"../a", false, false}, {"a/../b", false, false}, {"a/..", false, false},
        {"/a", false, false},   {"a\\b", false, false},   {"./", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valid_relative_path(c.path, false), c.without_dot) << c.path;
        EXPECT_EQ(valid_relative_path(c.path, true), c.with_dot) << c.path;
    }
}

TEST(GenerationRecords, Fingerprints) {
    EXPECT_TRUE(is_fingerprint(kGlobal));
    EXPECT_TRUE(is_fingerprint("0123456789abcdef" + std::string(48, 'f')));
    EXPECT_FALSE(is_fingerprint(std::string(63, 'a')));
    EXPECT_FALSE(is_fingerprint(std::string(65, 'a')));
    EXPECT_FALSE(is_fingerprint("A" + std::string(63, 'a')));
    EXPECT_FALSE(is_fingerprint("g" + std::string(63, 'a')));

    // The result is an optional within an optional. The outer one says whether the value was well
    // formed, the inner one whether it named a fingerprint: null gives an outer value with nothing
    // inside, while 1 and `"abc"` give no outer value at all. Testing only the outer one cannot
    // tell null from a fingerprint.
    const auto absent = optional_fingerprint(json("null"));
    EXPECT_TRUE(absent && !absent->has_value());
    const auto present = optional_fingerprint(json("\"" + kGlobal + "\""));
    EXPECT_TRUE(present && *present == kGlobal);
    EXPECT_FALSE(optional_fingerprint(json("1")).has_value());
    EXPECT_FALSE(optional_fingerprint(json(R"("abc")")).has_value());
}

TEST(GenerationRecords, ResultKeysAreBuiltOnlyFromFingerprints) {
    EXPECT_EQ(result_record_key(kGlobal), "results/aa/" + kGlobal + ".json");
    // The last three are 64 bytes long, so a length check alone would let them through; the digits
    // have to be checked as well. With `../` accepted, a key could lead out of its folder.
    for (const std::string& refused :
         {std::string(), std::string("a"), std::string(63, 'a'), "A" + std::string(63, 'a'),
          "\xc3\xa9" + std::string(62, 'a'), "../" + std::string(61, 'a')}) {
        EXPECT_FALSE(result_record_key(refused).has_value()) << refused;
    }
}

TEST(GenerationRecords, Faults) {
    struct Case {
        std::string fault;
        bool valid;
    };
    // Line is null or at least 1, column null or at least 0, and a column needs a line, though a
    // line may stand without a column. The path must equal the file's own exactly, so `a.py/` is
    // refused and not normalised. The member set is exact too: leaving out remediation is refused,
    // and so is one extra member.
    const Case cases[] = {
        {fault(), true},
        {fault({{"line", "3"}, {"column", "null"}}), true},
        {fault({{"line", "null"}, {"column", "null"}}), true},
        {fault({{"line", "null"}, {"column", "5"}}), false},
        {fault({{"line", "0"}}), false},
        {fault({{"line", "-1"}}), false},
        {fault({{"line", "9223372036854775808"}}), false},  // beyond a signed 64-bit number
        {fault({{"line", R"("3")"}}), false},
        {fault({{"column", "-1"}}), false},
        {fault({{"column", "5"}}), true},
        {fault({{"message", "null"}}), false},
        {fault({{"message", R"("")"}}), true},
        {fault({{"remediation", R"("fix it")"}}), true},
        {fault({{"remediation", "1"}}), false},
        {fault({{"code", R"("TPDG024")"}}), false},
        {fault({{"code", R"("X9")"}}), true},
        {fault({{"path", R"("a.py/")"}}), false},
        {fault({{"path", R"("b.py")"}}), false},
        {R"({"code":"TFA001","column":0,"line":1,"message":"m","path":"a.py"})", false},
        {R"({"code":"TFA001","column":0,"line":1,"message":"m","path":"a.py",)"
         R"("remediation":null,"extra":1})",
         false},
        {"1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_faults(json("[" + c.fault + "]"), "a.py"), c.valid) << c.fault;
    }
    // Unlike exception keys and threshold uses, faults may repeat, and an empty list is valid. One
    // bad fault refuses the entire list.
    EXPECT_TRUE(decode_faults(json("[]"), "a.py"));
    EXPECT_TRUE(decode_faults(json("[" + fault() + "," + fault() + "]"), "a.py")) << "repeated";
    EXPECT_FALSE(decode_faults(json("[" + fault() + "," + fault({{"line", "0"}}) + "]"), "a.py"));
    EXPECT_FALSE(decode_faults(json("{}"), "a.py"));
}

TEST(GenerationRecords, ExceptionKeys) {
    const auto key = [](const std::string& rule, const std::string& symbol) {
        return R"({"path":"a.py","rule":")" + rule + R"(","symbol":)" + symbol + "}";
    };
    struct Case {
        std::vector<std::string> keys;
        bool valid;
    };
    // Keys must ascend strictly by rule and then by symbol, which also rules out duplicates. With
    // TFA001 `b` before TFB001 `a` the rules settle it, so the symbols may descend. A symbol is
    // null or one or two ASCII identifiers joined by a dot: `a.b` passes, while `a.b.c`, `1a` and
    // `a.` do not.
    const Case cases[] = {
        {{key("TFA001", "null"), key("TFA001", R"("a")")}, true},
        {{key("TFA001", R"("a")"), key("TFA001", "null")}, false},  // null sorts first
        {{key("TFA001", R"("a")"), key("TFA001", R"("a")")}, false},
        {{key("TFA001", "null"), key("TFA001", "null")}, false},
        {{key("TFA001", R"("b")"), key("TFB001", R"("a")")}, true},  // the rule decides first
        {{key("TFB001", R"("a")"), key("TFA001", R"("b")")}, false},
        {{key("TFA001", R"("Z")"), key("TFA001", R"("a")")}, true},  // bytes: 'Z' < 'a'
        {{key("TFA001", R"("a.b")")}, true},
        {{key("TFA001", R"("_a1._b2")")}, true},
        {{key("TFA001", R"("a.b.c")")}, false},
        {{key("TFA001", R"("1a")")}, false},
        {{key("TFA001", R"("a.")")}, false},
        {{key("TFA001", R"(".a")")}, false},
        {{key("TFA001", R"("")")}, false},
        {{key("TFA001", R"("\u00e9")")}, false},
        {{key("TFA001", "1")}, false},
        {{key("TPDG024", "null")}, false},
        {{R"({"path":"b.py","rule":"TFA001","symbol":null})"}, false},
        {{R"({"path":"a.py","rule":"TFA001"})"}, false},
    };
    for (const Case& c : cases) {
        std::string list = "[";
        for (const std::string& k : c.keys) {
            list += (list.size() > 1 ? "," : "") + k;
        }
        list += "]";
        EXPECT_EQ(decode_exceptions(json(list), "a.py"), c.valid) << list;
    }
}

TEST(GenerationRecords, ThresholdUses) {
    // `reason` lands between JSON quotes, so the row with u3000 and t reaches the decoder as two
    // JSON escapes, and only decoding turns them into an ideographic space and a tab. `value` and
    // `repository_path` are raw JSON and bring their own quotes.
    const auto use = [](const std::string& reason, const std::string& value = "0",
                        const std::string& repository_path = R"("src")") {
        return R"({"effective_value":)" + value +
               R"(,"matched_pattern":"src/*","override_order":1,"reason":")" + reason +
               R"(","repository_path":)" + repository_path + R"(,"threshold":"max_lines"})";
    };
    struct Case {
        std::string list;
        bool valid;
    };
    // Repetition is judged on the whole use: two that differ only in effective_value, 0 and 1,
    // pass together. The reason must hold something besides white space, though white space may
    // surround it, and neither the pattern nor the threshold may be empty. A repository path of
    // `.` is refused here, unlike the query path of an observation.
    const Case cases[] = {
        {"[" + use("why") + "]", true},
        {"[" + use("why") + "," + use("why") + "]", false},  // two alike
        {"[" + use("why") + "," + use("why", "1") + "]", true},
        {"[" + use("   ") + "]", false},
        {"[" + use("\\u3000\\t") + "]", false},  // Unicode white space only
        {"[" + use(" x ") + "]", true},
        {"[" + use("") + "]", false},
        {"[" + use("why", "-1") + "]", false},
        {"[" + use("why", R"("0")") + "]", false},
        {"[" + use("why", "0", R"(".")") + "]", false},
        {"[" + use("why", "0", R"("../src")") + "]", false},
        {R"([{"effective_value":0,"matched_pattern":"","override_order":1,"reason":"r",)"
         R"("repository_path":"src","threshold":"t"}])",
         false},
        {R"([{"effective_value":0,"matched_pattern":"p","override_order":1,"reason":"r",)"
         R"("repository_path":"src","threshold":""}])",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_threshold_uses(json(c.list)), c.valid) << c.list;
    }
    // The same members in another order are another value, so not a repetition.
    EXPECT_TRUE(decode_threshold_uses(
        json("[" + use("why") +
             R"(,{"threshold":"max_lines","effective_value":0,"matched_pattern":"src/*",)"
             R"("override_order":1,"reason":"why","repository_path":"src"}])")));
}

// An observation of the given kind, pattern, recursive flag and answer (JSON texts).
std::string observation(const std::string& kind, const std::string& pattern,
                        const std::string& recursive, const std::string& answer,
                        const std::string& requester = R"("a.py")",
                        const std::string& query = R"(".")",
                        const std::string& dependency = R"(".")") {
    // Members are written in ascending order of name, the order in which observation_value gives
    // them back, so ObservationValuesRoundTrip can compare the texts directly.
    return R"({"answer":)" + answer + R"(,"dependency_path":)" + dependency + R"(,"kind":")" +
           kind + R"(","pattern":)" + pattern + R"(,"query_path":)" + query + R"(,"recursive":)" +
           recursive + R"(,"requester_path":)" + requester + "}";
}

TEST(GenerationRecords, ObservationShapes) {
    const std::string fingerprint = "\"" + kSource + "\"";
    struct Case {
        std::string value;
        bool valid;
    };
    // The kind decides the shape of the rest. A glob needs a non-empty pattern and may be
    // recursive; directory_entries and exists refuse both a pattern and recursion, and source
    // refuses a pattern, even a plausible one. Answers are lists of paths for glob,
    // directory_entries and python_anchor, booleans for exists and is_dir, and null or a
    // fingerprint for source. The requester may not be `.`, whereas the query and dependency paths
    // may, as the defaults show.
    const Case cases[] = {
        {observation("glob", R"("*.py")", "false", R"(["a.py","."])"), true},
        {observation("glob", R"("*.py")", "true", "[]"), true},
        {observation("glob", R"("")", "false", "[]"), false},
        {observation("glob", "null", "false", "[]"), false},
        {observation("glob", R"("*.py")", "false", R"(["../a.py"])"), false},
        {observation("glob", R"("*.py")", "false", "[1]"), false},
        {observation("glob", R"("*.py")", "false", "false"), false},
        {observation("directory_entries", "null", "false", R"(["a","b/c"])"), true},
        {observation("directory_entries", "null", "true", "[]"), false},
        {observation("directory_entries", R"("*")", "false", "[]"), false},
        {observation("python_anchor", "null", "false", R"(["pkg/__init__.py"])"), true},
        {observation("python_anchor", "null", "false", "null"), false},
        {observation("exists", "null", "false", "true"), true},
        {observation("exists", "null", "true", "true"), false},
        {observation("exists", R"("")", "false", "true"), false},
        {observation("exists", "null", "false", "null"), false},
        {observation("is_dir", "null", "false", "false"), true},
        {observation("is_file", "null", "false", "[]"), false},
        {observation("source", "null", "false", "null"), true},
        {observation("source", "null", "false", fingerprint), true},
        {observation("source", R"("x")", "false", "null"), false},
        {observation("source", "null", "false", R"("ABC")"), false},
        {observation("Exists", "null", "false", "true"), false},
        {observation("unknown", "null", "false", "null"), false},
        {observation("exists", "null", "false", "true", R"(".")"), false},  // requester "."
        {observation("exists", "null", "false", "true", R"("a.py")", R"("../x")"), false},
        {observation("exists", "null", "false", "true", R"("a.py")", R"("x")", R"("/x")"), false},
        {observation("exists", "null", "0", "true"), false},  // recursive must be a boolean
        {observation("exists", "null", "false", "true", "1"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_observation(json(c.value)).has_value(), c.valid) << c.value;
    }
}

TEST(GenerationRecords, ReferencesTakeTheShapeOfTheirPlaceholderAnswer) {
    const auto reference = [](const std::string& kind, const std::string& pattern,
                              const std::string& recursive, const std::string& query) {
        return R"({"kind":")" + kind + R"(","pattern":)" + pattern + R"(,"query_path":)" + query +
               R"(,"recursive":)" + recursive + "}";
    };
    EXPECT_TRUE(decode_reference(json(reference("glob", R"("*")", "true", R"(".")"))));
    EXPECT_TRUE(decode_reference(json(reference("source", "null", "false", R"("a.py")"))));
    // The query path of a reference is checked only through the observation it must name.
    EXPECT_TRUE(decode_reference(json(reference("exists", "null", "false", R"("../a")"))));
    EXPECT_FALSE(decode_reference(json(reference("glob", R"("")", "true", R"(".")"))));
    EXPECT_FALSE(decode_reference(json(reference("is_dir", "null", "true", R"(".")"))));
    EXPECT_FALSE(decode_reference(json(reference("other", "null", "false", R"(".")"))));
    EXPECT_FALSE(decode_reference(json(reference("exists", "null", "false", "null"))));
    EXPECT_FALSE(decode_reference(json(R"({"kind":"exists","pattern":null,"query_path":"."})")));

    // The key's fields are given as query path, kind, pattern and recursive, whereas the JSON
    // comes out in ascending order of name. Decoding must bring back an equal key, because a
    // reference finds its observation by key.
    const NativeDependencyKey key{"src", "glob", "*.py", true};
    EXPECT_EQ(text_of(dependency_reference_value(key)),
              R"({"kind":"glob","pattern":"*.py","query_path":"src","recursive":true})");
    EXPECT_EQ(decode_reference(dependency_reference_value(key)), key);
}

TEST(GenerationRecords, ObservationMapMergesAgreeingObservations) {
    // Dereferences without a check, so the arguments must form a valid observation. The kind,
    // query path, pattern and recursive flag are fixed, which gives the results one and the same
    // key and makes them meet in the map.
    const auto decoded = [](const std::string& requester, const std::string& answer,
                            const std::string& dependency = R"("x")") {
        return *decode_observation(
            json(observation("exists", "null", "false", answer, requester, R"("x")", dependency)));
    };
    // Two requesters agreeing: one entry, the later requester kept.
    auto map = observation_map({decoded(R"("a.py")", "true"), decoded(R"("b.py")", "true")});
    ASSERT_TRUE(map);
    ASSERT_EQ(map->observations.size(), 1u);
    EXPECT_EQ(map->observations[0].requester_path, "b.py");
    // Disagreeing answers or dependency paths: no map.
    EXPECT_FALSE(observation_map({decoded(R"("a.py")", "true"), decoded(R"("b.py")", "false")}));
    EXPECT_FALSE(
        observation_map({decoded(R"("a.py")", "true"), decoded(R"("b.py")", "true", R"("y")")}));

    // An absent and an empty pattern are two keys.
    NativeDependencyObservation absent{"a.py", {".", "glob", std::nullopt, false}, ".", json("[]")};
    // Both are built by hand because decode_observation refuses a glob with a null or an empty
    // pattern, as ObservationShapes shows.
    NativeDependencyObservation empty = absent;
    empty.key.pattern = "";
    map = observation_map({absent, empty});
    ASSERT_TRUE(map);
    EXPECT_EQ(map->observations.size(), 2u);
    EXPECT_NE(map->find(absent.key), map->find(empty.key));
}

TEST(GenerationRecords, ObservationValuesRoundTrip) {
    // The answer lists b.py before a.py and must come back that way: its order is part of what is
    // stored.
    const std::string stored =
        observation("glob", R"("*.py")", "true", R"(["b.py","a.py"])", R"("a.py")", R"("src")");
    const auto decoded = decode_observation(json(stored));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(text_of(observation_value(*decoded, "a.py")), stored);
    // The requester is taken from the second argument and not from the observation, so one stored
    // answer can be written out for whichever file asks. FileResultDependencies shows the same
    // replacement in a resolved payload.
    EXPECT_EQ(
        text_of(observation_value(*decoded, "z.py")),
        observation("glob", R"("*.py")", "true", R"(["b.py","a.py"])", R"("z.py")", R"("src")"));
}

TEST(GenerationRecords, MetadataMustNameAFingerprintExactly) {
    // Equality is not enough: the text must also be a well-formed fingerprint. Stored and expected
    // texts agree for this one, and for `abc` below, yet both are refused. The last case has the
    // right value and fails for its extra member.
    const std::string upper(64, 'A');
    const auto metadata = [](const std::string& global) {
        return record_of(R"({"global_fingerprint":")" + global + R"("})");
    };
    EXPECT_TRUE(metadata_is_current(metadata(kGlobal), kGlobal));
    EXPECT_FALSE(metadata_is_current(metadata(kSource), kGlobal));
    EXPECT_FALSE(metadata_is_current(metadata(upper), upper)) << "even against the same text";
    EXPECT_FALSE(metadata_is_current(metadata("abc"), "abc"));
    EXPECT_FALSE(metadata_is_current(
        record_of(R"({"global_fingerprint":")" + kGlobal + R"(","other":1})"), kGlobal));
}

// An index of the given entries (JSON texts).
DecodedRecord index_record(const std::vector<std::string>& entries,
                           const std::string& dependencies = "null",
                           const std::string& global = kGlobal) {
    // Entries are joined in the order given, unsorted and unchecked, so a caller can build an
    // index that breaks the order rule. The collection fingerprint is null in each index made
    // here.
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ",") + entry;
    }
    return record_of(R"({"collection_fingerprint":null,"dependencies_fingerprint":)" +
                     dependencies + R"(,"entries":[)" + list + R"(],"global_fingerprint":")" +
                     global + R"("})");
}

std::string entry(const std::string& path, char fill = 'c') {
    // One fill letter serves all three fingerprints, so an upper-case letter spoils the three at
    // once. decode_index accepts such entries, hence it does not test that the result fingerprint
    // follows from the record fingerprint; that has to wait until the record is at hand, in
    // decode_file_result_dependencies.
    const std::string fp(64, fill);
    return R"({"path":")" + path + R"(","record_fingerprint":")" + fp +
           R"(","result_fingerprint":")" + fp + R"(","source_fingerprint":")" + fp + R"("})";
}

TEST(GenerationRecords, Indexes) {
    // The three paths ascend by byte: `A` (65) comes before `a` (97), and at the second character
    // `.` (46) before `/` (47). Sorting component by component would put `a/b` ahead of `a.py` and
    // give an index that is refused.
    const auto decoded = decode_index(
        index_record({entry("A.py"), entry("a.py"), entry("a/b")}, "\"" + kSource + "\""), kGlobal);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->entries.size(), 3u);
    EXPECT_EQ(decoded->dependencies_fingerprint, kSource);
    EXPECT_FALSE(decoded->collection_fingerprint.has_value());
    EXPECT_TRUE(decode_index(index_record({}), kGlobal));

    struct Case {
        DecodedRecord index;
        const char* why;
    };
    const Case refused[] = {
        {index_record({entry("b.py"), entry("a.py")}), "descending"},
        {index_record({entry("a.py"), entry("a.py", 'd')}), "a path twice"},
        {index_record({entry("a/b"), entry("a.py")}), "bytes: '/' (47) sorts after '.' (46)"},
        {index_record({entry(".")}), "the root as an entry"},
        {index_record({entry("a.py", 'C')}), "upper-case fingerprints"},
        {index_record({}, R"("abc")"), "a dependencies fingerprint that is none"},
        {index_record({}, "null", kSource), "another global fingerprint"},
        {record_of(R"({"entries":[],"global_fingerprint":")" + kGlobal + R"("})"),
         "members missing"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(decode_index(c.index, kGlobal)) << c.why;
    }
}

// A contribution of a.py with the four lists given (JSON texts).
std::string contribution(const std::string& path, const std::string& faults,
                         const std::string& warnings = "[]") {
    return R"({"applied_exception_keys":[],"faults":)" + faults + R"(,"path":")" + path +
           R"(","threshold_override_uses":[],"warnings":)" + warnings + "}";
}

TEST(GenerationRecords, Collections) {
    const std::string fault_a = fault();
    const std::string fault_b =
        R"({"code":"TFA001","column":null,"line":null,"message":"m","path":"b.py","remediation":null})";
    const auto collection = [](const std::vector<std::string>& items) {
        std::string list;
        for (const std::string& item : items) {
            list += (list.empty() ? "" : ",") + item;
        }
        return record_of(R"({"contributions":[)" + list + "]}");
    };
    EXPECT_EQ(decode_collection(collection({contribution("a.py", "[" + fault_a + "]"),
                                            contribution("b.py", "[]", "[" + fault_b + "]")}))
                  ->size(),
              2u);
    EXPECT_FALSE(decode_collection(collection({contribution("b.py", "[]", "[" + fault_b + "]"),
                                               contribution("a.py", "[" + fault_a + "]")})))
        << "descending paths";
    // A file with nothing to report must be left out rather than listed with four empty lists;
    // collection_contribution keeps to this by giving nothing for such a file. The collection
    // itself may be empty, as the last check shows.
    EXPECT_FALSE(decode_collection(collection({contribution("a.py", "[]")}))) << "four empty lists";
    EXPECT_FALSE(decode_collection(collection({contribution("a.py", "[" + fault_b + "]")})))
        << "a fault of another file";
    EXPECT_FALSE(decode_collection(collection({"1"})));
    EXPECT_TRUE(decode_collection(collection({})));
}

TEST(GenerationRecords, ContributionsOfFileResults) {
    const std::string one_fault = fault();
    // The source fingerprint `x` is not a well-formed one, yet a contribution is built from this
    // payload: collection_contribution does not check it, and the member is left out of what it
    // builds, as are the dependencies.
    const auto payload = [](const std::string& faults) {
        return json(R"({"applied_exception_keys":[],"dependencies":[],"faults":)" + faults +
                    R"(,"path":"a.py","source_fingerprint":"x","threshold_override_uses":[],)"
                    R"("warnings":[]})");
    };
    EXPECT_FALSE(collection_contribution(payload("[]"), "a.py")) << "nothing to contribute";
    const auto built = collection_contribution(payload("[" + one_fault + "]"), "a.py");
    ASSERT_TRUE(built);
    EXPECT_EQ(text_of(*built), contribution("a.py", "[" + one_fault + "]"));
    EXPECT_EQ(valid_contribution(*built), "a.py");
}

// A file result record of a.py whose dependencies are the given references, stored with a
// fingerprint and named by an index entry as a publication would.
struct StoredResult {
    DecodedRecord record;
    NativeIndexEntry entry;
};

StoredResult stored_result(const std::string& references, const std::string& path = "a.py",
                           const std::string& faults = "[]") {
    DecodedRecord record{
        "file_result", "",
        json(R"({"applied_exception_keys":[],"dependencies":)" + references + R"(,"faults":)" +
             faults + R"(,"path":")" + path + R"(","source_fingerprint":")" + kSource +
             R"(","threshold_override_uses":[],"warnings":[]})")};
    // The fingerprint is the digest of the encoded payload, so it has to be taken once the payload
    // is complete. It is computed afresh for each record, which means that a case with bad
    // references fails for them and not for a mismatched fingerprint.
    record.fingerprint = hex_digest(*encode_canonical_record("file_result", record.payload, ~0ull));
    // The result fingerprint ties the record fingerprint to the global one, so the same record
    // asked for under another global fingerprint is refused. The entry reads record.fingerprint
    // and must therefore be built before the record is moved into the result.
    NativeIndexEntry entry{"a.py", kSource, file_result_identity(kGlobal, record.fingerprint),
                           record.fingerprint};
    return {std::move(record), std::move(entry)};
}

TEST(GenerationRecords, FileResultDependencies) {
    const std::string exists =
        R"({"kind":"exists","pattern":null,"query_path":"x","recursive":false})";
    const std::string glob = R"({"kind":"glob","pattern":"*","query_path":".","recursive":true})";
    // The glob was asked by b.py; a.py may refer to it all the same, since references are matched
    // by key and the requester is no part of the key.
    auto map = observation_map(
        {*decode_observation(
             json(observation("exists", "null", "false", "true", R"("a.py")", R"("x")", R"("x")"))),
         *decode_observation(json(observation("glob", R"("*")", "true", "[]", R"("b.py")")))});
    ASSERT_TRUE(map);

    // The references are stored glob first although the map was given exists first, so the keys
    // must come back in the record's order and not in the map's.
    const StoredResult good = stored_result("[" + glob + "," + exists + "]");
    const auto keys = decode_file_result_dependencies(good.record, good.entry, kGlobal, *map);
    ASSERT_TRUE(keys);
    ASSERT_EQ(keys->size(), 2u);
    EXPECT_EQ((*keys)[0].kind, "glob") << "stored order";

    const auto resolved = resolved_file_payload(good.record.payload, "a.py", *keys, *map);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(text_of(*resolved->field("dependencies")),
              "[" + observation("glob", R"("*")", "true", "[]") + "," +
                  observation("exists", "null", "false", "true", R"("a.py")", R"("x")", R"("x")") +
                  "]")
        << "full observations, asked by the file";
    EXPECT_EQ(*resolved->members()->front().second.items(), CanonicalValue::List())
        << "other members unchanged, in their order";

    struct Case {
        StoredResult stored;
        std::string global;
        const char* why;
    };
    // Copies of the good pair, each with one field of the entry changed and the record left
    // intact, so the refusal can come only from comparing the two.
    StoredResult moved = good;
    moved.entry.record_fingerprint = std::string(64, 'e');
    StoredResult renamed = good;
    renamed.entry.path = "b.py";
    StoredResult changed = good;
    changed.entry.source_fingerprint = std::string(64, 'e');
    const Case refused[] = {
        {good, kSource, "the record under another global fingerprint"},
        {moved, kGlobal, "another record fingerprint"},
        {renamed, kGlobal, "another path"},
        {changed, kGlobal, "another source"},
        {stored_result("[" + exists + "," + exists + "]"), kGlobal, "a reference twice"},
        {stored_result(R"([{"kind":"exists","pattern":null,"query_path":"y","recursive":false}])"),
         kGlobal, "a reference to no observation"},
        {stored_result("[1]"), kGlobal, "not a reference"},
        {stored_result("{}"), kGlobal, "dependencies not a list"},
        {stored_result("[]", "a.py", "[" + fault({{"code", R"("TPDG001")"}}) + "]"), kGlobal,
         "a fault the cache does not keep"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(
            decode_file_result_dependencies(c.stored.record, c.stored.entry, c.global, *map))
            << c.why;
    }
    EXPECT_FALSE(resolved_file_payload(json("{}"), "a.py", {}, *map)) << "no dependencies member";
}

// An evaluation of a.py as the front end hands it in, with its dependencies (JSON text).
CanonicalValue evaluation(const std::string& dependencies, const std::string& path = "a.py",
                          const std::string& source = kSource) {
    // Unlike in the stored records above, the members are not in ascending order here, and the
    // order matters: the candidate's payload must keep it, and the end of PublicationCandidates
    // replaces the faults by position.
    return json(R"({"path":")" + path + R"(","source_fingerprint":")" + source +
                R"(","faults":[],"warnings":[],"applied_exception_keys":[],)"
                R"("threshold_override_uses":[],"dependencies":)" +
                dependencies + "}");
}

TEST(GenerationRecords, PublicationCandidates) {
    const std::string exists =
        observation("exists", "null", "false", "true", R"("a.py")", R"("x")", R"("x")");
    // The full observations go to `observations`, while the payload keeps just their keys as
    // references; answer, dependency path and requester drop out of it.
    const auto candidate = prepare_publication_candidate(evaluation("[" + exists + "]"));
    ASSERT_TRUE(candidate);
    EXPECT_EQ(candidate->path, "a.py");
    EXPECT_EQ(candidate->observations.size(), 1u);
    EXPECT_FALSE(candidate->contribution.has_value());
    // The evaluation's own member order, its observations turned into references.
    EXPECT_EQ(text_of(candidate->file_payload),
              R"({"path":"a.py","source_fingerprint":")" + kSource +
                  R"(","faults":[],"warnings":[],"applied_exception_keys":[],)"
                  R"("threshold_override_uses":[],"dependencies":[{"kind":"exists",)"
                  R"("pattern":null,"query_path":"x","recursive":false}]})");

    struct Case {
        CanonicalValue value;
        const char* why;
    };
    // The key given twice is refused even though the two observations agree. observation_map
    // merges agreeing observations of different files, but within one evaluation a key may appear
    // only once.
    const Case refused[] = {
        {evaluation("[" + exists + "]", "."), "the root as a path"},
        {evaluation("[" + exists + "]", "../a.py"), "a path outside"},
        {evaluation("[" + exists + "]", "a.py", "abc"), "no source fingerprint"},
        {evaluation("[" + observation("exists", "null", "false", "true", R"("b.py")") + "]"),
         "an observation asked by another file"},
        {evaluation("[" + exists + "," + exists + "]"), "a key twice"},
        {evaluation(R"([{"kind":"exists","pattern":null,"query_path":"x","recursive":false}])"),
         "a reference instead of an observation"},
        {json(R"({"path":"a.py"})"), "members missing"},
        {json("[]"), "not an object"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(prepare_publication_candidate(c.value)) << c.why;
    }

    // Index 2 below is the faults member, after path (0) and source_fingerprint (1) in the order
    // evaluation writes them; reorder that text and another member would be overwritten.
    CanonicalValue with_fault = evaluation("[]");
    (*with_fault.members())[2].second = json("[" + fault({{"line", "2"}}) + "]");
    // The contribution is made once the result record is written, from the payload.
    const auto contributing = prepare_publication_candidate(with_fault);
    ASSERT_TRUE(contributing);
    EXPECT_FALSE(contributing->contribution.has_value());
    // This payload has the evaluation's member order, not the ascending one used in
    // ContributionsOfFileResults, and the contribution built from it must be valid nonetheless.
    const auto contribution = collection_contribution(contributing->file_payload, "a.py");
    ASSERT_TRUE(contribution);
    EXPECT_EQ(valid_contribution(*contribution), "a.py");
}

}  // namespace
}  // namespace tovra::native::cache::detail::records
