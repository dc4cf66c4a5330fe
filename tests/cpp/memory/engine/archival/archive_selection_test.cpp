/*
 * Checks which tasks the archive picks on its own by age, and where a document goes when it is
 * archived. The helpers build discovered documents in memory, selected runs automatic_moves over
 * them for a number of days and a current time, and the tests compare the source paths that come
 * back. The PlannedMoves tests call document_move and the path functions directly. The current
 * time is passed in, so no test depends on the real clock.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/archival/detail/planned_move.hpp"
#include "memory/engine/archival/detail/selection.hpp"

namespace tovra::memory::engine::archival::detail {
namespace {

using source::ArtifactKind;
using source::DiscoveredDocument;
using source::TaskLifecycle;
using source::TimePoint;

// Current time in seconds. selected pairs it with 500 nanoseconds by default, so a case can sit
// one nanosecond to either side of a threshold.
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 86400;

// The path follows from the lifecycle and the archived flag, so they can't disagree: a completed
// a.md becomes .ai/tasks/completed/a.md, or .ai/_archive/tasks/completed/a.md when archived.
DiscoveredDocument task(std::string name, TaskLifecycle lifecycle, TimePoint modified,
                        std::optional<TimePoint> changed = std::nullopt, bool archived = false) {
    DiscoveredDocument document;
    document.artifact_kind = ArtifactKind::task;
    document.lifecycle = lifecycle;
    document.repository_relative_path =
        std::string(archived ? ".ai/_archive/tasks/" : ".ai/tasks/") +
        std::string(source::stored_text(lifecycle)) + "/" + name;
    document.identity = "task:" + name;
    document.archived = archived;
    document.modified_at = modified;
    document.changed_at = changed;
    return document;
}

// Dated at second 0, so a document of another kind can't be left out of a selection for being too
// young.
DiscoveredDocument other(ArtifactKind kind, std::string path) {
    DiscoveredDocument document;
    document.artifact_kind = kind;
    document.repository_relative_path = std::move(path);
    document.modified_at = TimePoint{0, 0};
    return document;
}

std::vector<std::string> selected(const std::vector<DiscoveredDocument>& documents,
                                  std::uint64_t days, TimePoint now = {kNow, 500}) {
    source::DiscoveryResult discovery;
    discovery.documents = documents;
    auto moves = automatic_moves(discovery, "/repo", days, now);
    EXPECT_TRUE(moves.ok());
    std::vector<std::string> sources;
    for (const PlannedMove& move : moves.value()) {
        sources.push_back(move.source_text);
    }
    return sources;
}

TEST(AutomaticSelection, AgeBoundaries) {
    const TimePoint at_threshold{kNow - 30 * kDay, 500};
    // The later of modification and status change sets the age, and the age must reach 30 full
    // days, nanoseconds included. With now at second kNow and 500 nanoseconds, a file from second
    // kNow - 30 * kDay is old enough at nanosecond 500 and too young at 501.
    const struct {
        const char* name;
        TimePoint modified;
        std::optional<TimePoint> changed;
        bool moved;
    } cases[] = {
        {"exactly thirty days", at_threshold, std::nullopt, true},
        {"one second younger", {kNow - 30 * kDay + 1, 500}, std::nullopt, false},
        {"one nanosecond younger", {kNow - 30 * kDay, 501}, std::nullopt, false},
        {"older", {kNow - 31 * kDay, 0}, std::nullopt, true},
        {"a later status change counts", at_threshold, TimePoint{kNow - kDay, 0}, false},
        {"an earlier status change does not", {kNow - kDay, 0}, at_threshold, false},
        {"status change at the threshold", {kNow - 40 * kDay, 0}, at_threshold, true},
        {"in the future", {kNow + 10 * kDay, 0}, std::nullopt, false},
        {"far in the past", {std::numeric_limits<std::int64_t>::min(), 0}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moves =
            selected({task("a.md", TaskLifecycle::completed, c.modified, c.changed)}, 30);
        EXPECT_EQ(moves.size(), c.moved ? 1U : 0U);
    }
    // Times in the future are never old enough, whatever the number of days.
    const auto future = task("f.md", TaskLifecycle::completed, {kNow + 1, 0});
    // An unsigned difference taken without comparing the two times first would wrap here: kNow -
    // (kNow + 1) becomes 2^64 - 1 seconds, more than each of these thresholds.
    for (std::uint64_t days : {1ULL, 2ULL, 213503982334601ULL}) {
        EXPECT_TRUE(selected({future}, days).empty());
    }
    // The far past against the far future: the largest age there is.
    EXPECT_EQ(selected({task("p.md", TaskLifecycle::completed,
                             {std::numeric_limits<std::int64_t>::min(), 0})},
                       213503982334601ULL, {std::numeric_limits<std::int64_t>::max(), 999999999})
                  .size(),
              1U);
}

TEST(AutomaticSelection, OnlyActiveFinishedTasksInDiscoveryOrder) {
    // Second 0 lies far more than one day before kNow, so age passes for each document and the
    // lifecycle, the archived flag and the kind decide.
    const TimePoint old{0, 0};
    const std::vector<DiscoveredDocument> documents = {
        task("1.md", TaskLifecycle::cancelled, old),
        task("2.md", TaskLifecycle::completed, old),
        task("3.md", TaskLifecycle::in_progress, old),
        task("4.md", TaskLifecycle::not_started, old),
        task("5.md", TaskLifecycle::superseded, old),
        task("6.md", TaskLifecycle::completed, old, std::nullopt, true),
        other(ArtifactKind::note, ".ai/knowledge/repo/notes/n.md"),
        other(ArtifactKind::decision, ".ai/knowledge/repo/decisions/d.md"),
        other(ArtifactKind::skill, ".ai/knowledge/repo/skills/s/SKILL.md"),
    };
    EXPECT_EQ(selected(documents, 1),
              (std::vector<std::string>{".ai/tasks/cancelled/1.md", ".ai/tasks/completed/2.md",
                                        ".ai/tasks/superseded/5.md"}));
    // Zero days selects nothing, although one day selects three of the same tasks.
    EXPECT_TRUE(selected(documents, 0).empty());
}

// 213503982334601 days are 18446744073709526400 seconds, which fits 64 unsigned bits with 25215 to
// spare; one more day does not fit. The widest possible age, 2^64 - 1 seconds, therefore still
// reaches the last usable threshold.
TEST(AutomaticSelection, DaysBeyondTheSecondsRange) {
    constexpr std::uint64_t kFirstTooLarge = 213503982334602ULL;  // * 86400 > 2^64 - 1
    source::DiscoveryResult discovery;
    discovery.documents = {other(ArtifactKind::note, ".ai/knowledge/repo/notes/n.md"),
                           task("a.md", TaskLifecycle::in_progress, {0, 0})};
    // Without a candidate, nothing to fail on.
    EXPECT_TRUE(automatic_moves(discovery, "/r", kFirstTooLarge, {kNow, 0}).ok());
    discovery.documents.push_back(task("b.md", TaskLifecycle::completed, {0, 0}));
    auto refused = automatic_moves(discovery, "/r", kFirstTooLarge, {kNow, 0});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message(),
              "memory archive failed: archive age exceeds supported range");
    EXPECT_TRUE(automatic_moves(discovery, "/r", kFirstTooLarge - 1, {kNow, 0}).ok());
}

TEST(PlannedMoves, KeepThePlaceBelowTheMemoryFolder) {
    auto moved = document_move("/repo/", task("a.md", TaskLifecycle::completed, {0, 0}));
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(moved.value().source_text, ".ai/tasks/completed/a.md");
    EXPECT_EQ(moved.value().destination_text, ".ai/_archive/tasks/completed/a.md");
    EXPECT_EQ(moved.value().source_path, "/repo/.ai/tasks/completed/a.md");
    EXPECT_EQ(moved.value().destination_path, "/repo/.ai/_archive/tasks/completed/a.md");
    EXPECT_FALSE(moved.value().bundle);

    // A skill moves as a whole folder, so source and destination name the parent of SKILL.md. The
    // root is relative here and stays so in the destination.
    auto bundle =
        document_move("r", other(ArtifactKind::skill, ".ai/knowledge/repo/skills/s/SKILL.md"));
    ASSERT_TRUE(bundle.ok());
    EXPECT_EQ(bundle.value().source_text, ".ai/knowledge/repo/skills/s");
    EXPECT_EQ(bundle.value().destination_path, "r/.ai/_archive/knowledge/repo/skills/s");
    EXPECT_TRUE(bundle.value().bundle);

    // The memory folder has to match as a whole path component with something below it: .aix only
    // shares its first letters, and .ai alone is the folder itself. The bundle of .ai/SKILL.md
    // would be .ai, so it is refused as well.
    const struct {
        ArtifactKind kind;
        const char* path;
        const char* message;
    } refused[] = {
        {ArtifactKind::skill, "SKILL.md", "skill document has no bundle root"},
        {ArtifactKind::skill, "other/s/SKILL.md", "skill path is outside the memory root"},
        {ArtifactKind::skill, ".ai/SKILL.md", "skill path is outside the memory root"},
        {ArtifactKind::note, ".aix/n.md", "document path is outside the memory root"},
        {ArtifactKind::note, ".ai", "document path is outside the memory root"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        auto planned = document_move("/repo", other(r.kind, r.path));
        ASSERT_FALSE(planned.ok());
        EXPECT_EQ(planned.error().message(), std::string("memory archive failed: ") + r.message);
    }
}

TEST(PlannedMoves, ComponentOrderAndPortableTexts) {
    // Paths compare component by component, and a path that runs out first sorts first. Byte 0xC3
    // is 195 unsigned and sorts after z at 122; as a signed char it would be -61 and sort before
    // it.
    const struct {
        const char* left;
        const char* right;
        bool less;
    } cases[] = {
        {"a/b", "a-c", true},  // "a" < "a-c", although '/' sorts after '-'
        {"a-c", "a/b", false}, {"a", "a/b", true},           {"a/b", "a", false},
        {"a/b", "a/b", false}, {"a/\xc3\xa9", "a/z", false},  // bytes compare unsigned
        {"", "a", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " < " + c.right);
        EXPECT_EQ(component_order_less(c.left, c.right), c.less);
    }
    // Doubled and trailing separators vanish, and a byte that is not valid UTF-8 becomes U+FFFD,
    // written as EF BF BD.
    EXPECT_EQ(to_posix("a//b/"), "a/b");
    EXPECT_EQ(to_posix("a/\xff/b"), "a/\xef\xbf\xbd/b");
}

}  // namespace
}  // namespace tovra::memory::engine::archival::detail
