/*
 * Checks how a document's file name is split into timestamp, slug and task category, which
 * diagnostic a bad name earns, which skill names are allowed, and how identities are formed. Most
 * tests are tables run through one function, with the name printed on failure so that a broken row
 * can be found. A parse returns either a value or one diagnostic kind, so the tests confirm which
 * of the two they have before reading it. Validation of a skill name instead returns an optional
 * diagnostic, empty when the name is fine.
 */
#include "memory/source/document_names.hpp"

#include <gtest/gtest.h>

namespace tovra::memory::source {
namespace {

using Kind = DiscoveryDiagnosticKind;

// The kind is an input as well as the name: the same NOTE name passes as a note and fails as a
// decision with missing_artifact_prefix.
struct NameCase {
    std::string name;
    ArtifactKind kind;
    std::optional<Kind> problem;  // nothing for a valid name
};

// Expects one diagnostic per name, even where several parts are absent. The empty name has no
// extension, timestamp or category, yet as a task it gives unparsable_file_name, not
// missing_task_category.
TEST(DocumentNames, TheFirstBrokenRuleDecides) {
    const std::string stamp = "20240101T120000_000000Z";
    // The dates follow the Gregorian leap rule: 2024 and 2000 have a 29 February, while 2023 and
    // 2100 do not, because 2100 divides by 100 but not by 400. Second 60, minute 60 and hour 24
    // are all rejected. The name ends its timestamp at the first double underscore: FIX-x__y gives
    // invalid_slug, whereas a split at the last one would have spoiled the timestamp instead. The
    // hyphen belongs to the prefix, so FIX.md lacks a category while FIX-.md has one and an empty
    // slug.
    const std::vector<NameCase> cases = {
        {"20240229T120000_000000Z__NOTE-x.md", ArtifactKind::note, std::nullopt},
        {"20230229T120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"21000229T120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20000229T120000_000000Z__NOTE-x.md", ArtifactKind::note, std::nullopt},
        {"20240101T120060_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240101T240000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240101T236000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240001T120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20241301T120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240100T120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240431T120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20241231T235959_999999Z__NOTE-x.md", ArtifactKind::note, std::nullopt},
        {"20240101T120000_00a000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240101t120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240101T120000_000000z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"2024010xT120000_000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"20240101T120000_000000Z_NOTE-x.md", ArtifactKind::note, Kind::unparsable_file_name},
        {"20240101T120000__000000Z__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {"2024__NOTE-x.md", ArtifactKind::note, Kind::invalid_timestamp},
        {stamp + "__NOTE-x", ArtifactKind::note, Kind::unparsable_file_name},
        {stamp + "__NOTE-x.MD", ArtifactKind::note, Kind::unparsable_file_name},
        {".md", ArtifactKind::note, Kind::unparsable_file_name},
        {"md", ArtifactKind::note, Kind::unparsable_file_name},
        {"", ArtifactKind::task, Kind::unparsable_file_name},
        {stamp + "__FIX-x.md", ArtifactKind::note, Kind::missing_artifact_prefix},
        {stamp + "__NOTE-x.md", ArtifactKind::decision, Kind::missing_artifact_prefix},
        {stamp + "__ADR-x.md", ArtifactKind::decision, std::nullopt},
        {stamp + "__feat-x.md", ArtifactKind::task, Kind::missing_task_category},
        {stamp + "__FEATURE-x.md", ArtifactKind::task, Kind::missing_task_category},
        {stamp + "__FIX.md", ArtifactKind::task, Kind::missing_task_category},
        {stamp + "__FIX-.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-x--y.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-x-.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-1x.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-X.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-x_y.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-x__y.md", ArtifactKind::task, Kind::invalid_slug},
        {stamp + "__FIX-x1-2y.md", ArtifactKind::task, std::nullopt},
        {stamp + "__NOTE-.md", ArtifactKind::note, Kind::invalid_slug},
    };
    for (const NameCase& c : cases) {
        const auto parsed = parse_document_name(c.name, c.kind);
        if (c.problem) {
            // An error can be read only from a failed parse, so this assertion ends the whole
            // test, including the remaining rows, if a bad name is accepted.
            ASSERT_FALSE(parsed.ok()) << c.name;
            EXPECT_EQ(parsed.error(), *c.problem) << c.name;
        } else {
            EXPECT_TRUE(parsed.ok()) << c.name;
        }
    }
}

// The timestamp comes back as the full text, with fraction and final Z. Only the first hyphen
// after the prefix separates, so FEAT-add-index gives the slug add-index with its own hyphen kept.
TEST(DocumentNames, GivesTimestampSlugAndTheCategoryOfTasksOnly) {
    const auto task =
        parse_document_name("20240229T235959_000001Z__FEAT-add-index.md", ArtifactKind::task);
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(task.value().creation_timestamp, "20240229T235959_000001Z");
    EXPECT_EQ(task.value().slug, "add-index");
    EXPECT_EQ(task.value().task_category, TaskCategory::feature);

    // Prefixes are not always the category's full word: FEAT stands for feature and PERF for
    // performance, and the table above shows FEATURE being refused.
    const std::vector<std::pair<std::string, TaskCategory>> prefixes = {
        {"SPIKE", TaskCategory::spike},       {"FIX", TaskCategory::fix},
        {"PERF", TaskCategory::performance},  {"FEAT", TaskCategory::feature},
        {"REFACTOR", TaskCategory::refactor}, {"CHORE", TaskCategory::chore},
    };
    for (const auto& [prefix, category] : prefixes) {
        // The all-zero time of day is the lower end of the accepted range, and a one-letter slug
        // is the shortest that can pass.
        const auto parsed =
            parse_document_name("20240101T000000_000000Z__" + prefix + "-a.md", ArtifactKind::task);
        ASSERT_TRUE(parsed.ok()) << prefix;
        EXPECT_EQ(parsed.value().task_category, category);
    }

    const auto note =
        parse_document_name("20240101T000000_000000Z__NOTE-a-b.md", ArtifactKind::note);
    ASSERT_TRUE(note.ok());
    EXPECT_EQ(note.value().slug, "a-b");
    // A note has no category at all, so callers must test the optional before using it.
    EXPECT_EQ(note.value().task_category, std::nullopt);
}

// Reserved names match as a whole and not by prefix: com1 and lpt9 are refused, but com0, lpt10,
// console and nul-x pass. A name that breaks the slug rule is reported as such even when it
// resembles a device, so Con gives invalid_slug because of its capital. Bytes outside ASCII are no
// slug characters either.
TEST(SkillNames, SlugsThatAreNoDeviceNames) {
    const std::vector<std::pair<std::string, std::optional<Kind>>> cases = {
        {"a", std::nullopt},
        {"a1", std::nullopt},
        {"my-skill", std::nullopt},
        {"com0", std::nullopt},
        {"lpt10", std::nullopt},
        {"console", std::nullopt},
        {"nul-x", std::nullopt},
        {"con", Kind::reserved_skill_name},
        {"prn", Kind::reserved_skill_name},
        {"aux", Kind::reserved_skill_name},
        {"nul", Kind::reserved_skill_name},
        {"com1", Kind::reserved_skill_name},
        {"lpt9", Kind::reserved_skill_name},
        {"Con", Kind::invalid_slug},
        {"-a", Kind::invalid_slug},
        {"a-", Kind::invalid_slug},
        {"a--b", Kind::invalid_slug},
        {"a_b", Kind::invalid_slug},
        {"1a", Kind::invalid_slug},
        {"", Kind::invalid_slug},
        {"aB", Kind::invalid_slug},
        {"a b", Kind::invalid_slug},
        {"\xc3\xa9", Kind::invalid_slug},
    };
    for (const auto& [name, problem] : cases) {
        // The quotes keep the empty name and the one with a space readable in a failure message.
        EXPECT_EQ(validate_skill_name(name), problem) << "'" << name << "'";
    }
}

// An identity is the kind's word, a colon and the given text. The text is not checked here: the
// decision takes a plain x where a timestamp would normally stand.
TEST(Identities, KindWordAndTimestampOrSkillName) {
    EXPECT_EQ(document_identity(ArtifactKind::task, "20240101T000000_000000Z"),
              "task:20240101T000000_000000Z");
    EXPECT_EQ(document_identity(ArtifactKind::note, "20240101T000000_000000Z"),
              "note:20240101T000000_000000Z");
    EXPECT_EQ(document_identity(ArtifactKind::decision, "x"), "decision:x");
    EXPECT_EQ(document_identity(ArtifactKind::skill, "my-skill"), "skill:my-skill");
}

}  // namespace
}  // namespace tovra::memory::source
