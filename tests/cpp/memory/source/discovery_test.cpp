/*
 * Runs discovery over temporary memory trees and compares the documents, skill support files and
 * diagnostics it returns with exact expected lists. Most tests follow one path: create files,
 * folders, links or FIFOs, discover, then check contents and order together, since the lists come
 * out sorted by path. Other tests cover odd roots, entries that change between listing and
 * reading, and sources without read permission. The permission test runs its check in a child
 * process, because root would be able to read the locked files.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include <gtest/gtest.h>

#include "memory/source/detail/filesystem.hpp"
#include "memory_tree.hpp"
#include "platform/digest/sha256.hpp"

namespace tovra::memory::source {
namespace {

using Kind = DiscoveryDiagnosticKind;
using tovra::testing::run_command;

}  // namespace

// GoogleTest finds this printer through the namespace of its argument, so it must be in the same
// namespace as DiscoveryDiagnostic. Inside the unnamed namespace it would not be found, which is
// why that namespace is closed before it and opened again after it.
void PrintTo(const DiscoveryDiagnostic& diagnostic, std::ostream* out) {
    *out << "{" << diagnostic.path << ", " << diagnostic.message << ", "
         << static_cast<int>(diagnostic.kind) << "}";
}

namespace {

// Notes made with the default stamp share one timestamp and so one identity. A test that puts
// several valid notes in a tree must pass different stamps, or it gets duplicate diagnostics as
// well.
std::string note(const std::string& slug, const std::string& stamp = kStamp) {
    return stamp + "__NOTE-" + slug + ".md";
}

// Keeps the order of the result, so comparing the returned list also checks the sorting.
std::vector<std::string> paths_of(const std::vector<DiscoveredDocument>& documents) {
    std::vector<std::string> paths;
    for (const DiscoveredDocument& document : documents) {
        paths.push_back(document.repository_relative_path);
    }
    return paths;
}

// Gets the digest from the system's command, independently of the project's own hashing. The
// command prints the digest before the file name, and a SHA-256 digest is 64 hex digits.
std::string sha256sum(const fs::path& path) {
    return run_command({"sha256sum", path.string()}, path.parent_path()).output.substr(0, 64);
}

TEST(Discovery, ACanonicalTreeYieldsEveryRecordInPathOrder) {
    const MemoryTree tree;
    // 29 February is valid here because 2024 is a leap year.
    const std::string task = "20240229T235959_000001Z__FEAT-add-index.md";
    tree.file(".ai/tasks/in-progress/" + task, "# Add the index\n");
    tree.file(".ai/tasks/not-started/20240301T000000_000000Z__FIX-a.md");
    tree.file(".ai/_archive/tasks/completed/20230101T000000_000000Z__CHORE-old.md");
    // A large file here and an empty one on the next line make the digest and size checks cover
    // both ends.
    tree.file(".ai/knowledge/repo/notes/" + note("a-note"), std::string(100000, 'n'));
    tree.file(".ai/knowledge/repo/decisions/" + kStamp + "__ADR-use-sqlite.md", "");
    tree.file(".ai/_archive/knowledge/repo/skills/old-skill/SKILL.md");
    tree.file(".ai/knowledge/repo/skills/my-skill/SKILL.md", "# Skill\n");
    tree.file(".ai/knowledge/repo/skills/my-skill/tools/run.sh", "echo\n");
    // Only a SKILL.md directly inside the bundle is its document. This deeper one must be listed
    // as a support file.
    tree.file(".ai/knowledge/repo/skills/my-skill/docs/deep/SKILL.md", "support\n");
    tree.file(".ai/knowledge/repo/skills/my-skill/README", "read me\n");

    const DiscoveryResult result = tree.discover();
    EXPECT_EQ(result.diagnostics, std::vector<DiscoveryDiagnostic>());
    // Paths are compared by bytes, and "_" sorts before lower-case letters, so the archive comes
    // first.
    const std::vector<std::string> expected_documents = {
        ".ai/_archive/knowledge/repo/skills/old-skill/SKILL.md",
        ".ai/_archive/tasks/completed/20230101T000000_000000Z__CHORE-old.md",
        ".ai/knowledge/repo/decisions/" + kStamp + "__ADR-use-sqlite.md",
        ".ai/knowledge/repo/notes/" + note("a-note"),
        ".ai/knowledge/repo/skills/my-skill/SKILL.md",
        ".ai/tasks/in-progress/" + task,
        ".ai/tasks/not-started/20240301T000000_000000Z__FIX-a.md",
    };
    EXPECT_EQ(paths_of(result.documents), expected_documents);

    const DiscoveredDocument& feature = result.documents[5];
    // The identity joins the artifact kind and the creation timestamp. Slug, category and folder
    // are not part of it, so a task keeps its identity when it moves to another lifecycle folder.
    EXPECT_EQ(feature.identity, "task:20240229T235959_000001Z");
    EXPECT_EQ(feature.filesystem_path, (tree.root() / ".ai/tasks/in-progress" / task).string());
    EXPECT_FALSE(feature.archived);
    EXPECT_EQ(feature.basename, task);
    EXPECT_EQ(feature.slug, "add-index");
    EXPECT_EQ(feature.creation_timestamp, "20240229T235959_000001Z");
    EXPECT_EQ(feature.artifact_kind, ArtifactKind::task);
    EXPECT_EQ(feature.lifecycle, TaskLifecycle::in_progress);
    EXPECT_EQ(feature.task_category, TaskCategory::feature);
    EXPECT_EQ(feature.git_tracking, GitTracking::unavailable);
    // "# Add the index" is 15 bytes and the newline makes 16.
    EXPECT_EQ(feature.byte_size, 16u);
    struct stat status {};
    ASSERT_EQ(::lstat(feature.filesystem_path.c_str(), &status), 0);
    // Both times are compared down to the nanosecond. This works because nothing writes to the
    // file between discovery and the lstat call.
    EXPECT_EQ(feature.modified_at, (TimePoint{status.st_mtim.tv_sec, status.st_mtim.tv_nsec}));
    EXPECT_EQ(feature.changed_at, (TimePoint{status.st_ctim.tv_sec, status.st_ctim.tv_nsec}));

    const DiscoveredDocument& archived = result.documents[1];
    EXPECT_TRUE(archived.archived);
    // The lifecycle comes from the folder name under the archive too, and the archived flag is
    // kept apart from it.
    EXPECT_EQ(archived.lifecycle, TaskLifecycle::completed);
    EXPECT_EQ(archived.task_category, TaskCategory::chore);

    const DiscoveredDocument& decision = result.documents[2];
    EXPECT_EQ(decision.identity, "decision:" + kStamp);
    EXPECT_EQ(decision.artifact_kind, ArtifactKind::decision);
    // Lifecycle and category belong to tasks, so a decision has neither.
    EXPECT_EQ(decision.lifecycle, std::nullopt);
    EXPECT_EQ(decision.task_category, std::nullopt);
    EXPECT_EQ(decision.byte_size, 0u);

    const DiscoveredDocument& skill = result.documents[4];
    // A skill has no timestamp in its name; its folder name gives both the identity and the slug.
    EXPECT_EQ(skill.identity, "skill:my-skill");
    EXPECT_EQ(skill.basename, "SKILL.md");
    EXPECT_EQ(skill.slug, "my-skill");
    EXPECT_EQ(skill.creation_timestamp, std::nullopt);
    EXPECT_EQ(skill.artifact_kind, ArtifactKind::skill);
    EXPECT_TRUE(result.documents[0].archived);

    ASSERT_EQ(result.skill_files.size(), 3u);
    // Support files carry two paths, one from the repository root and one from the bundle folder.
    // "README" comes before "docs" because upper-case letters sort first.
    const std::vector<std::pair<std::string, std::string>> expected_files = {
        {".ai/knowledge/repo/skills/my-skill/README", "README"},
        {".ai/knowledge/repo/skills/my-skill/docs/deep/SKILL.md", "docs/deep/SKILL.md"},
        {".ai/knowledge/repo/skills/my-skill/tools/run.sh", "tools/run.sh"},
    };
    for (std::size_t i = 0; i < expected_files.size(); ++i) {
        const DiscoveredSkillFile& file = result.skill_files[i];
        EXPECT_EQ(file.repository_relative_path, expected_files[i].first);
        EXPECT_EQ(file.bundle_relative_path, expected_files[i].second);
        EXPECT_EQ(file.skill_identity, "skill:my-skill");
        EXPECT_FALSE(file.archived);
        EXPECT_EQ(file.content_sha256, sha256sum(tree.at(file.repository_relative_path)));
    }
    for (const DiscoveredDocument& document : result.documents) {
        EXPECT_EQ(document.content_sha256, sha256sum(document.filesystem_path))
            << document.repository_relative_path;
    }
}

// Builds one tree with many kinds of misplaced or misnamed entry and expects the full list of
// diagnostics in order. Adding an entry here means adding its diagnostic at the place where its
// path sorts.
TEST(Discovery, EveryEntryOutsideTheLayoutOrGrammarIsReportedWithItsMessage) {
    const MemoryTree tree;
    const std::string notes = ".ai/knowledge/repo/notes/";
    const std::string skills = ".ai/knowledge/repo/skills/";
    // At the root, a markdown file gets a kind of its own, while README without the extension and
    // README.md inside the archive are plain non-canonical entries.
    tree.file(".ai/README.md");
    tree.file(".ai/README");
    tree.folder(".ai/notes");
    tree.file(".ai/_archive/README.md");
    // The archive accepts no in-progress folder. The folder itself is reported once and the valid
    // task name inside it is not looked at.
    tree.file(".ai/_archive/tasks/in-progress/" + kStamp + "__FIX-a.md");
    tree.folder(".ai/tasks/done");
    tree.file(".ai/tasks/stray.md");
    tree.file(".ai/tasks/completed");  // a lifecycle name that is a file
    tree.folder(".ai/knowledge/other");
    tree.folder(".ai/knowledge/repo/misc");
    tree.folder(".ai/_archive/elsewhere");
    // The link leads to a real knowledge folder. Following it would report that folder's contents
    // a second time under the archive.
    tree.link(".ai/_archive/knowledge", tree.at(".ai/knowledge"));
    tree.folder(notes + "sub");
    tree.fifo(notes + "pipe");
    tree.file(notes + note("target"));
    // The link has a valid note name with its own timestamp, so being a symlink is the only reason
    // to reject it.
    tree.link(notes + note("linked", "20240102T000000_000000Z"), tree.at(notes + note("target")));
    tree.file(notes + "notes.txt");
    // The digits fit the pattern, but February has no 30th day, so the date itself is checked and
    // not just its shape.
    tree.file(notes + "20240230T000000_000000Z__NOTE-x.md");
    tree.file(notes + kStamp + "__ADR-x.md");
    tree.file(notes + kStamp + "__NOTE-X.md");
    tree.file(notes + "bad-\xff.md");
    tree.file(".ai/knowledge/repo/decisions/" + kStamp + "__NOTE-x.md");
    tree.file(".ai/tasks/in-progress/" + kStamp + "__TASK-x.md");
    tree.folder(skills + "My-Skill");
    // The name is well-formed kebab-case but reserved. It gets the same message as "My-Skill", so
    // only the kind tells the two apart.
    tree.folder(skills + "aux");
    tree.file(skills + "file.txt");
    tree.link(skills + "linked", tree.at(skills + "aux"));
    // This bundle has no SKILL.md. The diagnostic names the path where the document should have
    // been, and the support file is left out of the result.
    tree.file(skills + "no-doc/tools/run.sh");
    tree.file(skills + "odd/SKILL.md");
    tree.link(skills + "odd/link.sh", tree.at(skills + "odd/SKILL.md"));
    tree.fifo(skills + "odd/pipe");
    // The folder name is not valid UTF-8, yet the walk goes into it: the diagnostic names the file
    // below it.
    tree.file(skills + "odd/raw-\xfe/x.sh");
    tree.folder(".ai/knowledge/repo/\xc0");

    const DiscoveryResult result = tree.discover();
    // A path that is not UTF-8 is reported as the full file system path instead of the
    // repository-relative one, with the invalid byte shown as the replacement character U+FFFD.
    const std::string native_notes = (tree.root() / notes).string();
    const std::string native_odd = (tree.root() / skills / "odd").string();
    const std::string replacement = "\xef\xbf\xbd";
    // The full paths come last because they start with "/", which sorts just after the "." of
    // ".ai". Bundles rejected for their name are not walked, so "aux" and "My-Skill" get no second
    // diagnostic for a missing document.
    const std::vector<DiscoveryDiagnostic> expected = {
        {".ai/README", "root entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/README.md", "root entry is not part of the canonical memory tree",
         Kind::root_markdown_file},
        {".ai/_archive/README.md", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/_archive/elsewhere", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/_archive/knowledge", "canonical structural entry is a symlink", Kind::symlink_entry},
        {".ai/_archive/tasks/in-progress", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/knowledge/other", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/knowledge/repo/decisions/" + kStamp + "__NOTE-x.md",
         "invalid canonical Decision filename", Kind::missing_artifact_prefix},
        {".ai/knowledge/repo/misc", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {notes + kStamp + "__ADR-x.md", "invalid canonical Note filename",
         Kind::missing_artifact_prefix},
        {notes + kStamp + "__NOTE-X.md", "invalid canonical Note filename", Kind::invalid_slug},
        {notes + "20240102T000000_000000Z__NOTE-linked.md", "canonical document is a symlink",
         Kind::symlink_entry},
        {notes + "20240230T000000_000000Z__NOTE-x.md", "invalid canonical Note filename",
         Kind::invalid_timestamp},
        {notes + "notes.txt", "invalid canonical Note filename", Kind::unparsable_file_name},
        {notes + "pipe", "document directory contains a non-document entry",
         Kind::non_regular_entry},
        {notes + "sub", "document directory contains a non-document entry",
         Kind::non_canonical_entry},
        {skills + "My-Skill", "skill name must be ASCII kebab-case", Kind::invalid_slug},
        {skills + "aux", "skill name must be ASCII kebab-case", Kind::reserved_skill_name},
        {skills + "file.txt", "skills directory entries must be named bundle directories",
         Kind::non_canonical_entry},
        {skills + "linked", "skill bundle is a symlink", Kind::symlink_entry},
        {skills + "no-doc/SKILL.md", "skill bundle has no regular SKILL.md document",
         Kind::missing_skill_document},
        {skills + "odd/link.sh", "skill content is a symlink", Kind::symlink_entry},
        {skills + "odd/pipe", "skill content is not a regular file", Kind::non_regular_entry},
        {".ai/notes", "root entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/tasks/completed", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/tasks/done", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {".ai/tasks/in-progress/" + kStamp + "__TASK-x.md", "invalid canonical Task filename",
         Kind::missing_task_category},
        {".ai/tasks/stray.md", "entry is not part of the canonical memory tree",
         Kind::non_canonical_entry},
        {native_notes + "bad-" + replacement + ".md", "canonical path component is not UTF-8",
         Kind::non_portable_path},
        {native_odd + "/raw-" + replacement + "/x.sh", "path component is not UTF-8",
         Kind::non_portable_path},
        {(tree.root() / ".ai/knowledge/repo/").string() + replacement,
         "canonical path component is not UTF-8", Kind::non_portable_path},
    };
    EXPECT_EQ(result.diagnostics.size(), expected.size());
    // The loop stops at the shorter list, so after a count mismatch it still shows the first place
    // where the lists differ without reading past either end.
    for (std::size_t i = 0; i < std::min(expected.size(), result.diagnostics.size()); ++i) {
        EXPECT_EQ(result.diagnostics[i], expected[i])
            << "at " << i << ": " << result.diagnostics[i].path << " / "
            << result.diagnostics[i].message;
    }
    // Bad entries beside a document do not remove it: the "odd" bundle keeps its SKILL.md although
    // it also holds a link, a FIFO and an unreadable name.
    EXPECT_EQ(paths_of(result.documents),
              (std::vector<std::string>{notes + note("target"), skills + "odd/SKILL.md"}));
    EXPECT_TRUE(result.skill_files.empty());
}

TEST(Discovery, TheMemoryFolderAndTheRootThemselves) {
    const MemoryTree missing;
    // A root without a memory folder is not an error, and neither is a root that does not exist:
    // both give an empty result without diagnostics.
    const DiscoveryResult none = missing.discover();
    EXPECT_TRUE(none.documents.empty() && none.skill_files.empty() && none.diagnostics.empty());
    EXPECT_TRUE(collect_memory_sources((missing.root() / "nowhere").string()).diagnostics.empty());

    // A root that is a regular file is different from a missing one. Looking for .ai below it
    // fails with "Not a directory", and that failure is reported.
    const MemoryTree file_root;
    file_root.file("plain");
    EXPECT_EQ(collect_memory_sources(file_root.at("plain").string()).diagnostics,
              (std::vector<DiscoveryDiagnostic>{
                  {".ai", "cannot inspect directory: Not a directory", Kind::filesystem_error}}));

    const MemoryTree file_folder;
    file_folder.file(".ai");
    EXPECT_EQ(
        file_folder.discover().diagnostics,
        (std::vector<DiscoveryDiagnostic>{
            {".ai", "canonical directory path is not a directory", Kind::non_regular_entry}}));

    // The link target holds a valid note, so an empty document list proves that a linked .ai
    // folder is not followed.
    const MemoryTree linked;
    linked.file("elsewhere/knowledge/repo/notes/" + note("x"));
    linked.link(".ai", linked.at("elsewhere"));
    const DiscoveryResult through_link = linked.discover();
    EXPECT_TRUE(through_link.documents.empty());
    EXPECT_EQ(through_link.diagnostics,
              (std::vector<DiscoveryDiagnostic>{
                  {".ai", "canonical directory is a symlink", Kind::symlink_entry}}));
}

TEST(Discovery, BundlesWithoutARegularSkillDocumentKeepNoSupportFiles) {
    const MemoryTree tree;
    const std::string skills = ".ai/knowledge/repo/skills/";
    // Here SKILL.md exists but is a folder. The bundle counts as having no document, and neither
    // the file inside that folder nor the script is listed.
    tree.file(skills + "folder-doc/SKILL.md/inner.md");
    tree.file(skills + "folder-doc/tools/run.sh");
    tree.file(skills + "linked-doc/real.md");
    tree.link(skills + "linked-doc/SKILL.md", tree.at(skills + "linked-doc/real.md"));
    tree.file(skills + "fine/SKILL.md");
    tree.file(skills + "fine/a/b/c.txt");

    const DiscoveryResult result = tree.discover();
    // The linked document gives two diagnostics on one path, first for the link itself and then
    // for the document the bundle lacks. The link is not followed even though its target is a
    // regular file in the same bundle.
    const std::vector<DiscoveryDiagnostic> expected = {
        {skills + "folder-doc/SKILL.md", "skill bundle has no regular SKILL.md document",
         Kind::missing_skill_document},
        {skills + "linked-doc/SKILL.md", "skill content is a symlink", Kind::symlink_entry},
        {skills + "linked-doc/SKILL.md", "skill bundle has no regular SKILL.md document",
         Kind::missing_skill_document},
    };
    EXPECT_EQ(result.diagnostics, expected);
    ASSERT_EQ(result.skill_files.size(), 1u);
    EXPECT_EQ(result.skill_files[0].bundle_relative_path, "a/b/c.txt");
    EXPECT_EQ(paths_of(result.documents), (std::vector<std::string>{skills + "fine/SKILL.md"}));
}

// The file lies 300 folders deep, and the walk must reach it and report nothing.
TEST(Discovery, DeepBundlesAreWalkedWithoutRecursion) {
    const MemoryTree tree;
    const std::string bundle = ".ai/knowledge/repo/skills/deep/";
    tree.file(bundle + "SKILL.md");
    std::string deep = bundle;
    for (int i = 0; i < 300; ++i) {
        deep += "d/";
    }
    tree.file(deep + "leaf.txt");
    const DiscoveryResult result = tree.discover();
    EXPECT_TRUE(result.diagnostics.empty());
    ASSERT_EQ(result.skill_files.size(), 1u);
    // The bundle path is long, so only its start is checked; the count above already shows that
    // the leaf was found.
    EXPECT_EQ(result.skill_files[0].bundle_relative_path.substr(0, 4), "d/d/");
}

// Large trees have their files read and their bundles walked on the workers: every record keeps
// its own file's digest, a bundle without its document loses only its own support files, and
// the lists come out in path order.
TEST(Discovery, ManySourcesReadOnTheWorkersKeepTheirOwnDigestsAndOrder) {
    const MemoryTree tree;
    const std::string notes = ".ai/knowledge/repo/notes/";
    const std::string skills = ".ai/knowledge/repo/skills/";
    std::vector<std::string> documents;
    std::vector<std::string> digests;
    std::vector<std::string> support_files;
    std::vector<DiscoveryDiagnostic> expected_diagnostics;
    for (int i = 0; i < 60; ++i) {
        // Days run from 10 to 27 and seconds from 10 to 59. The pair repeats only after 450 steps,
        // the least common multiple of 18 and 50, so the 60 notes have distinct timestamps and no
        // duplicate identities. For i = 20 the day is 12 and the second is 30.
        const std::string stamp = "202401" + std::to_string(10 + i % 18) + "T0000" +
                                  std::to_string(10 + i % 50) + "_000000Z";
        const std::string path = notes + note("n" + std::to_string(i), stamp);
        // Each note has its own text and length, so a digest or size attached to the wrong record
        // shows up.
        const std::string text = "# Note " + std::to_string(i) + "\n" + std::string(i * 97, 'x');
        tree.file(path, text);
        documents.push_back(path);
    }
    for (int i = 0; i < 20; ++i) {
        const std::string bundle = skills + "skill-" + std::to_string(i) + "/";
        tree.file(bundle + "tools/run-" + std::to_string(i) + ".sh", "echo " + std::to_string(i));
        // Bundles 0, 3, 6 and so on up to 18 get no document, which makes 7 of 20. Their scripts
        // are already written by then, so the test sees that these are dropped while the scripts
        // of the other 13 stay.
        if (i % 3 == 0) {
            expected_diagnostics.push_back({bundle + "SKILL.md",
                                            "skill bundle has no regular SKILL.md document",
                                            Kind::missing_skill_document});
            continue;
        }
        tree.file(bundle + "SKILL.md", "# Skill " + std::to_string(i) + "\n");
        documents.push_back(bundle + "SKILL.md");
        support_files.push_back(bundle + "tools/run-" + std::to_string(i) + ".sh");
    }
    tree.file(notes + "not-a-note.md");
    expected_diagnostics.push_back(
        {notes + "not-a-note.md", "invalid canonical Note filename", Kind::unparsable_file_name});
    // The lists were filled in counting order, but results are in byte order, where "skill-10"
    // comes before "skill-2".
    std::sort(documents.begin(), documents.end());
    std::sort(support_files.begin(), support_files.end());
    // Comparing paths alone is enough, as no two expected diagnostics share a path.
    std::sort(
        expected_diagnostics.begin(), expected_diagnostics.end(),
        [](const DiscoveryDiagnostic& a, const DiscoveryDiagnostic& b) { return a.path < b.path; });

    const DiscoveryResult result = tree.discover();
    EXPECT_EQ(paths_of(result.documents), documents);
    for (const DiscoveredDocument& document : result.documents) {
        // Reads the file named by the record itself, so the digest and size are checked against
        // that very path and not merely against the set of expected values.
        std::ifstream file(document.filesystem_path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        EXPECT_EQ(document.content_sha256, platform::digest::sha256_hex(text)) << document.basename;
        EXPECT_EQ(document.byte_size, text.size());
    }
    std::vector<std::string> found_support;
    for (const DiscoveredSkillFile& file : result.skill_files) {
        found_support.push_back(file.repository_relative_path);
    }
    EXPECT_EQ(found_support, support_files);
    EXPECT_EQ(result.diagnostics, expected_diagnostics);
}

TEST(Discovery, DiagnosticsOfOnePathAreOrderedByKindThenMessage) {
    const MemoryTree tree;
    // Two documents share the identity and the file name: kinds 13 and 14 on each path.
    tree.file(".ai/knowledge/repo/notes/" + note("x"));
    // The archived copy is created second but comes first in the result, since path is compared
    // before kind.
    tree.file(".ai/_archive/knowledge/repo/notes/" + note("x"));
    const DiscoveryResult result = tree.discover();
    // Two paths with two kinds each. The identity diagnostic comes before the basename one on
    // both.
    ASSERT_EQ(result.diagnostics.size(), 4u);
    EXPECT_EQ(result.diagnostics[0].path, ".ai/_archive/knowledge/repo/notes/" + note("x"));
    EXPECT_EQ(result.diagnostics[0].kind, Kind::duplicate_identity);
    EXPECT_EQ(result.diagnostics[1].kind, Kind::duplicate_basename);
    EXPECT_EQ(result.diagnostics[2].path, ".ai/knowledge/repo/notes/" + note("x"));
    EXPECT_EQ(result.diagnostics[2].kind, Kind::duplicate_identity);
    EXPECT_EQ(result.diagnostics[3].kind, Kind::duplicate_basename);
}

TEST(Discovery, ARelativeOrLinkedRootFindsTheSameSources) {
    const MemoryTree tree;
    tree.file("repo/.ai/knowledge/repo/notes/" + note("x"), "content");
    tree.file("repo/.ai/knowledge/repo/skills/s/SKILL.md");
    tree.file("repo/.ai/knowledge/repo/skills/s/f.txt");
    // Gives the tree one diagnostic, so that the comparison of diagnostics below does not just
    // compare two empty lists.
    tree.file("repo/.ai/README.md");
    tree.link("alias", tree.at("repo"));
    const DiscoveryResult canonical = collect_memory_sources(tree.at("repo").string());
    const std::string relative = fs::relative(tree.at("repo"), fs::current_path()).string();
    // The same folder spelled four ways: relative, through a link, through a link with a trailing
    // slash, and with "/./" at the end. A link is accepted as the root, whereas a linked .ai
    // folder inside it is not.
    for (const std::string& root :
         {relative, tree.at("alias").string(), tree.at("alias").string() + "/", relative + "/./"}) {
        const DiscoveryResult other = collect_memory_sources(root);
        EXPECT_EQ(paths_of(other.documents), paths_of(canonical.documents)) << root;
        EXPECT_EQ(other.diagnostics, canonical.diagnostics) << root;
        ASSERT_EQ(other.skill_files.size(), 1u);
        EXPECT_EQ(other.skill_files[0].content_sha256, canonical.skill_files[0].content_sha256);
        // The file system path begins with the root exactly as the caller wrote it; links and dots
        // in it are not resolved.
        EXPECT_EQ(other.documents[0].filesystem_path.substr(0, root.size()), root);
    }
}

// The walk's view of an entry can be stale by the time the entry is read; the read then looks at
// what is there without following a link or waiting on a FIFO.
TEST(Discovery, EntriesSwappedAfterListingAreNeitherFollowedNorWaitedOn) {
    const MemoryTree tree;
    tree.file("outside.md", "secret");
    tree.file("notes/swapped.md", "x");
    tree.file("notes/piped.md", "x");
    tree.folder("notes/folder");
    // The folder is opened before the entries are swapped, and the reads below look names up
    // through this handle, as a walk does that has already listed the folder.
    const auto notes = platform::files::Directory::open(tree.at("notes").string());
    ASSERT_TRUE(notes.ok());
    fs::remove(tree.at("notes/swapped.md"));
    tree.link("notes/swapped.md", tree.at("outside.md"));
    fs::remove(tree.at("notes/piped.md"));
    tree.fifo("notes/piped.md");
    fs::remove(tree.at("notes/folder"));
    tree.link("notes/folder", tree.root());

    const auto swapped = detail::source_metadata(notes.value(), "swapped.md");
    // The content of outside.md must not be reached through the new link, so the read fails
    // instead of returning its metadata.
    EXPECT_EQ(swapped.error(), "source became a symlink while it was being read");
    // Opening a FIFO for reading normally blocks until a writer appears. A read that did so would
    // hang the test here rather than fail it.
    const auto piped = detail::source_metadata(notes.value(), "piped.md");
    EXPECT_EQ(piped.error(), "source is not a regular file");
    // This name was never created, so the error is the system's own text for a missing file.
    const auto gone = detail::source_metadata(notes.value(), "gone.md");
    EXPECT_EQ(gone.error(), "No such file or directory");

    detail::DiscoveryScan scan(tree.root().string());
    const detail::SourcePath path{tree.at("notes/folder").string(), "notes/folder"};
    // The swapped folder now links to the tree's root. Listing it must return no entries and leave
    // a diagnostic in the scan, which carries the second, relative path of the pair and not the
    // native one.
    EXPECT_FALSE(detail::sorted_directory_entries(scan, notes.value(), "folder", path));
    EXPECT_EQ(scan.result().diagnostics,
              (std::vector<DiscoveryDiagnostic>{
                  {"notes/folder", "canonical directory is a symlink", Kind::symlink_entry}}));
}

// Runs the check in a child process without the privileges of root, which reads anything.
bool passes_unprivileged(const std::function<bool()>& check) {
    // The child has its own copy of memory, so the exit status is all that comes back. A failed
    // GoogleTest expectation inside the check would be lost, which is why the check returns a
    // bool.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is changed first, because after giving up the root user the process may no
        // longer change its group. If either step fails, the child exits with 2, which counts as a
        // failure. A process that is not root skips this.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal also counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Discovery, UnreadableSourcesAreReported) {
    const MemoryTree tree;
    // The child may run as another user, so the root folder must let others in.
    fs::permissions(tree.root(), fs::perms::all);
    const std::string notes = ".ai/knowledge/repo/notes/";
    const std::string bundle = ".ai/knowledge/repo/skills/s/";
    tree.file(notes + note("locked"));
    tree.file(notes + note("open", "20240102T000000_000000Z"));
    tree.file(bundle + "SKILL.md");
    tree.file(bundle + "locked.txt");
    tree.file(".ai/knowledge/repo/skills/t/SKILL.md");
    tree.folder(".ai/tasks/completed");
    for (const char* locked : {".ai/knowledge/repo/notes/20240101T000000_000000Z__NOTE-locked.md",
                               ".ai/knowledge/repo/skills/s/locked.txt",
                               ".ai/knowledge/repo/skills/t/SKILL.md", ".ai/tasks/completed"}) {
        fs::permissions(tree.at(locked), fs::perms::none);
    }
    // Losing access to one support file costs only that file, and bundle "s" keeps its document. A
    // locked SKILL.md costs the whole bundle and gives two diagnostics on one path, with the
    // missing document first because of the order of kinds.
    const std::vector<DiscoveryDiagnostic> expected = {
        {notes + note("locked"), "cannot read canonical document: Permission denied",
         Kind::filesystem_error},
        {bundle + "locked.txt", "cannot read skill content: Permission denied",
         Kind::filesystem_error},
        {".ai/knowledge/repo/skills/t/SKILL.md", "skill bundle has no regular SKILL.md document",
         Kind::missing_skill_document},
        {".ai/knowledge/repo/skills/t/SKILL.md", "cannot read skill content: Permission denied",
         Kind::filesystem_error},
        {".ai/tasks/completed", "cannot read directory: Permission denied", Kind::filesystem_error},
    };
    EXPECT_TRUE(passes_unprivileged([&] {
        const DiscoveryResult result = tree.discover();
        const bool documents_ok =
            paths_of(result.documents) ==
            std::vector<std::string>{notes + note("open", "20240102T000000_000000Z"),
                                     bundle + "SKILL.md"};
        // There must be no support files: the locked one was the only one in the tree.
        if (result.diagnostics != expected || !documents_ok || !result.skill_files.empty()) {
            for (const DiscoveryDiagnostic& diagnostic : result.diagnostics) {
                // The child leaves through _exit, which does not flush buffered streams. The
                // standard error stream is written at once, so the list still appears.
                std::cerr << diagnostic.path << ": " << diagnostic.message << "\n";
            }
            return false;
        }
        return true;
    }));
    // Without its permissions the completed folder could not be listed by an ordinary owner, which
    // would get in the way of removing the tree, so access is given back at the end.
    for (const char* locked : {".ai/knowledge/repo/skills/s/locked.txt", ".ai/tasks/completed"}) {
        fs::permissions(tree.at(locked), fs::perms::owner_all);
    }
}

}  // namespace
}  // namespace tovra::memory::source
