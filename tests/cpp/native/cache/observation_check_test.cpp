/*
 * Checks how fresh answers about a repository compare with recorded ones, first in memory and then
 * against real directories. The in-memory test pairs a fresh answer with a recorded canonical
 * value and asks state_matches for a verdict. The others build an ObservationMap, whose positions
 * lead from a key to its place in the observations vector, and pass it with a root directory to
 * observations_are_current or observe_dependencies. The last test fills a directory of its own,
 * named by process id, and removes it at the end.
 */
#include "native/cache/detail/generation/observation_check.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tovra::native::cache::detail::generation {
namespace {

using facts::snapshot::ObservationAnswer;
using facts::snapshot::RepositoryObservation;
using Paths = std::vector<std::string>;

// Requester and key are fixed, so a case varies just the answer and the dependency path. The
// default "d" equals the path the fresh observations carry, which leaves the answer to decide.
NativeDependencyObservation stored(CanonicalValue answer, std::string dependency_path = "d") {
    return {"a.py", {"d", "glob", "*", false}, std::move(dependency_path), std::move(answer)};
}

CanonicalValue strings(const Paths& paths) {
    CanonicalValue::List items;
    for (const std::string& path : paths) {
        items.push_back(CanonicalValue::string(path));
    }
    return CanonicalValue::list(std::move(items));
}

TEST(ObservationCheck, FreshAnswersMeetStoredAnswersOfTheirOwnForm) {
    struct Case {
        ObservationAnswer fresh;
        CanonicalValue recorded;
        bool matches;
    };
    // A match needs the same type as well as the same content: a fresh false meets neither null
    // nor the text "false", and an empty listing is not null.
    const Case cases[] = {
        {true, CanonicalValue::boolean(true), true},
        {true, CanonicalValue::boolean(false), false},
        {false, CanonicalValue(), false},
        {false, CanonicalValue::string("false"), false},
        {std::string("f"), CanonicalValue::string("f"), true},
        {std::string("f"), CanonicalValue::string("g"), false},
        {std::monostate{}, CanonicalValue(), true},
        {std::monostate{}, CanonicalValue::string(""), false},
        {Paths{"a", "b"}, strings({"a", "b"}), true},
        {Paths{"a", "b"}, strings({"b", "a"}), false},  // listing order is part of the answer
        {Paths{"a"}, strings({"a", "b"}), false},
        {Paths{}, strings({}), true},
        {Paths{}, CanonicalValue(), false},
        {Paths{"1"}, CanonicalValue::list({CanonicalValue::integer("1")}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(state_matches(RepositoryObservation{"d", c.fresh}, stored(c.recorded)),
                  c.matches);
    }
    // No fresh observation is a mismatch even against a stored null, which the monostate answer
    // above does match.
    EXPECT_FALSE(state_matches(std::nullopt, stored(CanonicalValue())))
        << "a question without an answer any more";
    EXPECT_FALSE(
        state_matches(RepositoryObservation{"e", true}, stored(CanonicalValue::boolean(true))))
        << "another dependency path";
}

TEST(ObservationCheck, EmptyMapsHoldEvenWithoutARepository) {
    EXPECT_TRUE(observations_are_current("/nonexistent/tovra-repository", ObservationMap{}));
    EXPECT_TRUE(observe_dependencies("/nonexistent/tovra-repository", ObservationMap{}).empty());

    ObservationMap one;
    one.observations.push_back(
        {"a.py", {".", "exists", std::nullopt, false}, ".", CanonicalValue::boolean(true)});
    one.positions.emplace(one.observations[0].key, 0);
    // With one observation the missing root counts: the map is stale and nothing is observed.
    EXPECT_FALSE(observations_are_current("/nonexistent/tovra-repository", one));
    EXPECT_TRUE(observe_dependencies("/nonexistent/tovra-repository", one).empty());
    EXPECT_TRUE(observations_are_current("/", one)) << "the root exists";
}

// Many observations are asked in shares side by side: one that no longer holds, wherever it
// stands, makes the map stale, and a map whose observations all hold is current.
TEST(ObservationCheck, OneStaleObservationAmongManyIsFound) {
    namespace fs = std::filesystem;
    const fs::path root =
        fs::temp_directory_path() / ("tovra-observations-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    constexpr int kFiles = 100;
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream(root / ("f" + std::to_string(i) + ".py")) << "";
    }
    // An empty optional is unequal to every int, so without a stale index each recorded answer is
    // true. With 31, the file f31.py is recorded as absent although it exists, and that one
    // observation is out of date.
    const auto map_with_stale = [](std::optional<int> stale) {
        ObservationMap map;
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = "f" + std::to_string(i) + ".py";
            map.observations.push_back({"a.py", {path, "exists", std::nullopt, false}, path,
                                        CanonicalValue::boolean(i != stale)});
            map.positions.emplace(map.observations.back().key, map.observations.size() - 1);
        }
        return map;
    };
    EXPECT_TRUE(observations_are_current(root.string(), map_with_stale(std::nullopt)));
    // The first and last positions are tried, and two neighbours in between.
    for (const int stale : {0, 31, 32, 99}) {
        EXPECT_FALSE(observations_are_current(root.string(), map_with_stale(stale))) << stale;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace tovra::native::cache::detail::generation
