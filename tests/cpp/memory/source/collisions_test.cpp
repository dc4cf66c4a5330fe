/*
 * Checks the diagnostics raised when discovered sources clash with one another by identity, by
 * file name or by letter case. Each test fills a temporary memory tree, runs discovery over it and
 * compares the reported paths and kinds. A clash is reported once for each path involved, and the
 * clashing sources stay in the result.
 */
#include <gtest/gtest.h>

#include "memory_tree.hpp"

namespace tovra::memory::source {
namespace {

using Kind = DiscoveryDiagnosticKind;

// The (path, kind) pairs of the diagnostics, in result order.
std::vector<std::pair<std::string, Kind>> reported(const DiscoveryResult& result) {
    std::vector<std::pair<std::string, Kind>> pairs;
    for (const DiscoveryDiagnostic& diagnostic : result.diagnostics) {
        pairs.emplace_back(diagnostic.path, diagnostic.kind);
    }
    return pairs;
}

TEST(Collisions, SharedIdentitiesAreReportedAndBothDocumentsStay) {
    const MemoryTree tree;
    // The three files share one timestamp. A task's category is not part of its identity, so the
    // FIX and the CHORE clash although their names differ.
    const std::string first = ".ai/tasks/in-progress/" + kStamp + "__FIX-a.md";
    const std::string second = ".ai/tasks/completed/" + kStamp + "__CHORE-b.md";
    const std::string note = ".ai/knowledge/repo/notes/" + kStamp + "__NOTE-c.md";
    tree.file(first);
    tree.file(second);
    tree.file(note);  // the same timestamp, but another kind: another identity
    const DiscoveryResult result = tree.discover();
    // Diagnostics are in path order, so the completed task comes before the one in progress
    // although it was created later.
    EXPECT_EQ(reported(result), (std::vector<std::pair<std::string, Kind>>{
                                    {second, Kind::duplicate_identity},
                                    {first, Kind::duplicate_identity},
                                }));
    EXPECT_EQ(result.diagnostics[0].message,
              "document identity appears at multiple canonical paths");
    EXPECT_EQ(result.documents.size(), 3u);
}

// A skill's identity comes from its folder name, so the live and the archived "same" clash. The
// three documents are all named SKILL.md, and that shared name is not reported.
TEST(Collisions, SkillsShareIdentitiesButNotBasenames) {
    const MemoryTree tree;
    tree.file(".ai/knowledge/repo/skills/same/SKILL.md");
    tree.file(".ai/_archive/knowledge/repo/skills/same/SKILL.md");
    tree.file(".ai/knowledge/repo/skills/other/SKILL.md");
    EXPECT_EQ(reported(tree.discover()),
              (std::vector<std::pair<std::string, Kind>>{
                  {".ai/_archive/knowledge/repo/skills/same/SKILL.md", Kind::duplicate_identity},
                  {".ai/knowledge/repo/skills/same/SKILL.md", Kind::duplicate_identity},
              }));
}

TEST(Collisions, BasenamesSharedAcrossFoldersAreReported) {
    const MemoryTree tree;
    const std::string name = kStamp + "__FIX-a.md";
    tree.file(".ai/tasks/in-progress/" + name);
    tree.file(".ai/tasks/not-started/" + name);
    tree.file(".ai/_archive/tasks/completed/" + name);
    const DiscoveryResult result = tree.discover();
    std::size_t basename_diagnostics = 0;
    for (const DiscoveryDiagnostic& diagnostic : result.diagnostics) {
        if (diagnostic.kind == Kind::duplicate_basename) {
            ++basename_diagnostics;
            EXPECT_EQ(diagnostic.message, "document basename appears at multiple canonical paths");
        }
    }
    EXPECT_EQ(basename_diagnostics, 3u);
    // Three copies in three folders, one of them archived, give one basename and one identity
    // diagnostic each: 3 + 3 = 6.
    EXPECT_EQ(result.diagnostics.size(), 6u);  // and three shared identities
}

// The bundle needs a file system that tells case apart, or the pairs would overwrite each other.
// Names are compared after full Unicode lower-casing, not only ASCII.
TEST(Collisions, PathsThatDifferOnlyByCase) {
    const MemoryTree tree;
    const std::string bundle = ".ai/knowledge/repo/skills/s/";
    tree.file(bundle + "SKILL.md");
    tree.file(bundle + "skill.md");
    tree.file(bundle + "README.md");
    tree.file(bundle + "readme.md");
    tree.file(bundle + "single.md");
    tree.file(bundle + "\xc3\x84.txt");          // Ä
    tree.file(bundle + "\xc3\xa4.txt");          // ä
    tree.file(bundle + "\xce\x91\xce\xa3");      // ΑΣ: a final capital sigma
    tree.file(bundle + "\xce\xb1\xcf\x82");      // ας
    tree.file(bundle + "\xce\x91\xce\xa3.txt");  // not final: lower-cases to ασ.txt
    tree.file(bundle + "\xce\xb1\xcf\x82.txt");
    tree.file(bundle + "\xc4\xb0.txt");  // İ lower-cases to i and a dot above
    tree.file(bundle + "i\xcc\x87.txt");
    const DiscoveryResult result = tree.discover();
    std::vector<std::string> colliding;
    for (const DiscoveryDiagnostic& diagnostic : result.diagnostics) {
        EXPECT_EQ(diagnostic.kind, Kind::case_collision) << diagnostic.path;
        EXPECT_EQ(diagnostic.message, "canonical source paths differ only by case");
        colliding.push_back(diagnostic.path.substr(bundle.size()));
    }
    // Ten of the thirteen files collide, listed in byte order, so upper-case ASCII comes first and
    // the multi-byte names last. Missing from the list are single.md and the two sigma names that
    // end in .txt.
    const std::vector<std::string> expected = {
        "README.md",    "SKILL.md",     "i\xcc\x87.txt", "readme.md",        "skill.md",
        "\xc3\x84.txt", "\xc3\xa4.txt", "\xc4\xb0.txt",  "\xce\x91\xce\xa3", "\xce\xb1\xcf\x82",
    };
    EXPECT_EQ(colliding, expected);
    // SKILL.md is the bundle's document; the other twelve files, skill.md among them, are support
    // files.
    EXPECT_EQ(result.skill_files.size(), 12u);
}

}  // namespace
}  // namespace tovra::memory::source
