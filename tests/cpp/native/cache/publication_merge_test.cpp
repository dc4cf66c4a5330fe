// How a publication merges stored and fresh observations and contributions, and the order of
// what it writes.

#include "native/cache/detail/publication/publication_merge.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_values.hpp"

namespace tovra::native::cache::detail::publication {
namespace {

using Observations = std::vector<NativeDependencyObservation>;

using test_support::json;
using test_support::text_of;

// An empty dependency means the query path itself. The answer is JSON text and is parsed, so "1"
// in quotes becomes a string and a bare 1 an integer.
NativeDependencyObservation observed(std::string requester, std::string query_path,
                                     std::string kind = "exists", std::string answer = "true",
                                     std::string dependency = "",
                                     std::optional<std::string> pattern = std::nullopt,
                                     bool recursive = false) {
    // The copy of query_path has to be taken here, before the return statement moves the string
    // into the key.
    std::string dependency_path = dependency.empty() ? query_path : std::move(dependency);
    return NativeDependencyObservation{
        std::move(requester),
        NativeDependencyKey{std::move(query_path), std::move(kind), std::move(pattern), recursive},
        std::move(dependency_path), json(answer)};
}

NativePublicationCandidate candidate(std::string path, Observations observations = {},
                                     std::optional<std::string> contribution = std::nullopt) {
    NativePublicationCandidate made{std::move(path), std::string(64, 'a'), std::move(observations),
                                    CanonicalValue(), std::nullopt};
    if (contribution) {
        made.contribution = json(*contribution);
    }
    return made;
}

// "requester:query_path:kind" of each observation, in order.
std::vector<std::string> summary(const Observations& observations) {
    std::vector<std::string> lines;
    for (const NativeDependencyObservation& observation : observations) {
        // The colon before the pattern appears whenever a pattern is present, so an empty pattern
        // gives "z.py:src:glob:" and an absent one "z.py:src:glob". The two keys stay
        // distinguishable in the expected lists.
        lines.push_back(observation.requester_path + ":" + observation.key.query_path + ":" +
                        observation.key.kind + (observation.key.pattern ? ":" : "") +
                        observation.key.pattern.value_or("") +
                        (observation.key.recursive ? ":recursive" : ""));
    }
    return lines;
}

// Two observations with the same key either merge into one or conflict. They merge when answer and
// dependency path agree, and the requester whose path is smaller by unsigned bytes is kept: "B.py"
// (0x42) goes before "a.py" (0x61), and "z.py" (0x7a) before a name starting with 0xc3. A
// comparison of signed bytes would turn the last one round.
TEST(PublicationMerge, ObservationsOfOneKey) {
    struct Case {
        const char* name;
        NativeDependencyObservation first;
        NativeDependencyObservation second;
        const char* kept_requester;  // null: the two conflict
    };
    const Case cases[] = {
        {"agreeing requesters keep the smaller path", observed("b.py", "x"), observed("a.py", "x"),
         "a.py"},
        {"a proper prefix is smaller", observed("pkg/a.py", "x"), observed("pkg/a", "x"), "pkg/a"},
        {"upper case before lower case", observed("a.py", "x"), observed("B.py", "x"), "B.py"},
        {"bytes compare unsigned", observed("\xc3\xa9.py", "x"), observed("z.py", "x"), "z.py"},
        {"the same list in another order conflicts",
         observed("a.py", "src", "directory_entries", R"(["src/a","src/b"])"),
         observed("b.py", "src", "directory_entries", R"(["src/b","src/a"])"), nullptr},
        {"other answers conflict", observed("a.py", "x"), observed("b.py", "x", "exists", "false"),
         nullptr},
        {"other dependency paths conflict", observed("a.py", "x", "exists", "true", "x"),
         observed("b.py", "x", "exists", "true", "y"), nullptr},
        {"an integer and its text are other answers", observed("a.py", "x", "source", R"("1")"),
         observed("b.py", "x", "source", "1"), nullptr},
    };
    for (const Case& c : cases) {
        // The outcome does not depend on the order of arrival.
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
            ObservationMap map;
            // The first merge goes into an empty map, has nothing to disagree with and must
            // succeed; the second one decides the case.
            ASSERT_TRUE(merge_observation(map, reversed ? c.second : c.first));
            const bool merged = merge_observation(map, reversed ? c.first : c.second);
            ASSERT_EQ(merged, c.kept_requester != nullptr);
            if (merged) {
                ASSERT_EQ(map.observations.size(), 1u);
                EXPECT_EQ(map.observations[0].requester_path, c.kept_requester);
                EXPECT_EQ(map.observations[0].dependency_path,
                          (reversed ? c.second : c.first).dependency_path);
            }
        }
    }
}

TEST(PublicationMerge, ObservationsKeptFromTheStoredGeneration) {
    // The two old.py entries differ in query path and so have different keys, which lets one be
    // referenced without the other.
    const Observations prior = {observed("old.py", "kept"), observed("old.py", "dropped"),
                                observed("gone.py", "orphan")};
    const std::vector<NativePublicationCandidate> candidates = {
        candidate("new.py", {observed("new.py", "fresh")})};
    DependencyKeySet referenced = {prior[0].key};
    struct Case {
        const char* name;
        bool keep_all;
        DependencyKeySet referenced;
        std::vector<std::string> expected;
    };
    // The candidate's fresh observation is written in each case; a prior one survives when its key
    // is referenced or keep_all is set. With everything kept, the result is ordered by query path
    // (dropped, fresh, kept, orphan) and not by requester or by source.
    const Case cases[] = {
        {"nothing referenced", false, {}, {"new.py:fresh:exists"}},
        {"referenced keys", false, referenced, {"new.py:fresh:exists", "old.py:kept:exists"}},
        {"everything kept",
         true,
         {},
         {"old.py:dropped:exists", "new.py:fresh:exists", "old.py:kept:exists",
          "gone.py:orphan:exists"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto merged = merged_observations(prior, c.keep_all, c.referenced, candidates);
        ASSERT_TRUE(merged);
        EXPECT_EQ(summary(*merged), c.expected);
    }
}

TEST(PublicationMerge, ObservationOrder) {
    // Arrival order is the reverse of the written order. Requester, dependency path and answer
    // take no part in it.
    const Observations arrivals = {
        observed("a.py", "src/x", "exists"),
        observed("z.py", "src", "glob", "[]", "", "*.py", true),
        observed("a.py", "src", "glob", "[]", "", "*.py", false),
        observed("a.py", "src", "glob", "[]", "", "*.pyi", false),
        observed("z.py", "src", "glob", "[]", "", "", false),
        observed("a.py", "src", "exists", "false", "zzz"),
        observed("b.py", "src", "directory_entries", "[]"),
        observed("z.py", "Src", "is_file", "false"),
        observed("z.py", ".", "is_dir"),
    };
    const auto merged = merged_observations({}, false, {}, {candidate("c.py", arrivals)});
    ASSERT_TRUE(merged);
    // Keys sort by query path bytes, then kind, then pattern, then the recursive flag. "." (0x2e)
    // goes before "Src" (0x53) and "src" (0x73), and "src" before its extension "src/x". Among the
    // globs the empty pattern is first, "*.py" precedes "*.pyi", and for the same "*.py" the
    // non-recursive key precedes the recursive one.
    EXPECT_EQ(summary(*merged), (std::vector<std::string>{
                                    "z.py:.:is_dir",
                                    "z.py:Src:is_file",
                                    "b.py:src:directory_entries",
                                    "a.py:src:exists",
                                    "z.py:src:glob:",
                                    "a.py:src:glob:*.py",
                                    "z.py:src:glob:*.py:recursive",
                                    "a.py:src:glob:*.pyi",
                                    "a.py:src/x:exists",
                                }));
}

TEST(PublicationMerge, AbsentAndEmptyPatternsAreTwoKeys) {
    const Observations observations = {observed("a.py", "src", "glob", "[]", "", std::nullopt),
                                       observed("a.py", "src", "glob", "[]", "", "")};
    // Requester, query path, kind and answer are the same, so just the presence of the pattern
    // separates the keys. Folding nullopt into an empty string would leave one entry.
    const auto merged = merged_observations({}, false, {}, {candidate("a.py", observations)});
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->size(), 2u);
}

TEST(PublicationMerge, ConflictsEndTheMerge) {
    const Observations prior = {observed("old.py", "x", "exists", "true")};
    const std::vector<NativePublicationCandidate> disagreeing = {
        candidate("new.py", {observed("new.py", "x", "exists", "false")})};
    // A prior observation that is not kept cannot conflict.
    EXPECT_TRUE(merged_observations(prior, false, {}, disagreeing));
    // Keeping everything, or referencing just this key, brings the stored true back against the
    // fresh false, and the merge then gives no result at all instead of a partial list.
    EXPECT_FALSE(merged_observations(prior, true, {}, disagreeing));
    EXPECT_FALSE(merged_observations(prior, false, {prior[0].key}, disagreeing));
    // Nor can two candidates disagree.
    EXPECT_FALSE(merged_observations({}, false, {},
                                     {candidate("a.py", {observed("a.py", "x")}), disagreeing[0]}));
    // Agreeing candidates merge into one observation of the smaller requester.
    const auto merged = merged_observations(
        prior, true, {},
        {candidate("b.py", {observed("b.py", "x")}), candidate("a.py", {observed("a.py", "x")})});
    // Three agreeing observations of x arrive, from old.py, b.py and a.py, and one remains.
    ASSERT_TRUE(merged);
    EXPECT_EQ(summary(*merged), std::vector<std::string>{"a.py:x:exists"});
}

// Members are written in key byte order without spaces, because the results are compared as text.
// The code argument tells two contributions of one path apart.
std::string contribution(const std::string& path, const std::string& code = "TFA001") {
    return R"({"applied_exception_keys":[],"faults":[{"code":")" + code +
           R"(","column":0,"line":1,"message":"m","path":")" + path +
           R"(","remediation":null}],"path":")" + path +
           R"(","threshold_override_uses":[],"warnings":[]})";
}

TEST(PublicationMerge, Contributions) {
    // The last three values have no usable path: one lacks the member, one holds an integer and
    // one is a list. They are skipped without ending the merge.
    const std::vector<CanonicalValue> prior = {
        json(contribution("retained.py")),  json(contribution("removed.py")),
        json(contribution("evaluated.py")), json(contribution("silent.py")),
        json(R"({"faults":[]})"),           json(R"({"path":7})"),
        json(R"(["retained.py"])"),
    };
    // The views point at string literals, which outlive the set. "kept_silent.py" has no prior
    // contribution, so retaining it adds nothing to the result.
    const std::unordered_set<std::string_view> retained = {"retained.py", "kept_silent.py"};
    // evaluated.py and silent.py are candidates and not retained, so their stored contributions
    // go: the first is replaced by the one with TFB002, the second by nothing.
    const std::vector<NativePublicationCandidate> candidates = {
        candidate("evaluated.py", {}, contribution("evaluated.py", "TFB002")),
        candidate("silent.py"),
        candidate("a_b.py", {}, contribution("a_b.py")),
        candidate("a/b.py", {}, contribution("a/b.py")),
        candidate("Z.py", {}, contribution("Z.py")),
    };
    const auto merged = merged_contributions(prior, retained, candidates);
    std::vector<std::string> texts;
    for (const CanonicalValue& value : merged) {
        texts.push_back(text_of(value));
    }
    // Ordered by path bytes: "Z" (0x5a) before "a" (0x61), and "a/b.py" before "a_b.py" because
    // "/" is 0x2f and "_" is 0x5f. removed.py is absent, being neither retained nor a candidate.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         contribution("Z.py"),
                         contribution("a/b.py"),
                         contribution("a_b.py"),
                         contribution("evaluated.py", "TFB002"),
                         contribution("retained.py"),
                     }));
}

TEST(PublicationMerge, ALaterPriorContributionOfAPathReplacesAnEarlierOne) {
    // Both values have the path a.py, which is retained; the later one, with TFC003, wins, and the
    // path occurs once in the result.
    const auto merged = merged_contributions(
        {json(contribution("a.py")), json(contribution("a.py", "TFC003"))}, {"a.py"}, {});
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(text_of(merged[0]), contribution("a.py", "TFC003"));
}

TEST(PublicationMerge, IndexEntryValues) {
    // The fingerprints are given in the order source, result, record, each filled with its own
    // letter so that a swap shows in the text. The written object has its members in key order
    // instead: path, record, result, source.
    const NativeIndexEntry entry{"pkg/a.py", std::string(64, 's'), std::string(64, 'r'),
                                 std::string(64, 'c')};
    EXPECT_EQ(text_of(index_entry_value(entry)),
              R"({"path":"pkg/a.py","record_fingerprint":")" + std::string(64, 'c') +
                  R"(","result_fingerprint":")" + std::string(64, 'r') +
                  R"(","source_fingerprint":")" + std::string(64, 's') + R"("})");
}

}  // namespace
}  // namespace tovra::native::cache::detail::publication
