/*
 * Checks the order that prepare_discovery gives to discovered files and diagnostics, and how a
 * discovery diagnostic turns into a memory diagnostic. The lists are filled out of order, sorted
 * in place by one call and compared with a fixed order.
 */
#include "memory/engine/publication/detail/discovery_order.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/diagnostics/memory_diagnostics.hpp"

namespace tovra::memory::engine::publication::detail {
namespace {

using Kind = source::DiscoveryDiagnosticKind;

TEST(DiscoveryOrder, PathsByTheirBytesDiagnosticsByPathThenKind) {
    source::DiscoveryResult discovery;
    for (const char* path : {".ai/b", ".ai/a/z", ".ai/a", ".ai/\xC3\xA9", ".ai/A"}) {
        discovery.documents.push_back({});
        discovery.documents.back().repository_relative_path = path;
        discovery.skill_files.push_back({});
        discovery.skill_files.back().repository_relative_path = path;
    }
    // The two duplicate_identity entries arrive as "second", then "first", so comparing messages
    // would swap them. The root_markdown_file entry has to move ahead of both, which shows that
    // the kind is compared within a path.
    discovery.diagnostics = {
        {"b", "second", Kind::duplicate_identity},
        {"b", "x", Kind::root_markdown_file},
        {"a", "y", Kind::case_collision},
        {"b", "first", Kind::duplicate_identity},
    };
    prepare_discovery(discovery);
    // Upper case precedes lower case (0x41 before 0x61), a path precedes those it is a prefix of,
    // and the byte 0xC3 follows ASCII only if bytes compare as unsigned.
    const std::vector<std::string> order = {".ai/A", ".ai/a", ".ai/a/z", ".ai/b", ".ai/\xC3\xA9"};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(discovery.documents[i].repository_relative_path, order[i]);
        EXPECT_EQ(discovery.skill_files[i].repository_relative_path, order[i]);
    }
    std::vector<std::string> messages;
    for (const auto& d : discovery.diagnostics) {
        messages.push_back(d.path + ":" + d.message);
    }
    // Equal path and kind keep their order: the message takes no part here.
    EXPECT_EQ(messages, (std::vector<std::string>{"a:y", "b:x", "b:second", "b:first"}));
}

TEST(DiscoveryOrder, SourceDiagnosticsHaveNoLocation) {
    const auto diagnostic = diagnostics::source_diagnostic({".ai/knowledge/repo/notes/x.md",
                                                            "invalid canonical Note filename",
                                                            Kind::unparsable_file_name});
    EXPECT_EQ(diagnostic.code, "MEM001");
    EXPECT_EQ(diagnostic.path, ".ai/knowledge/repo/notes/x.md");
    EXPECT_EQ(diagnostic.message, "invalid canonical Note filename");
    // Absent, not zero: the problem lies in the file's name, so no place in its text can be given.
    EXPECT_EQ(diagnostic.line, std::nullopt);
    EXPECT_EQ(diagnostic.column, std::nullopt);
}

}  // namespace
}  // namespace tovra::memory::engine::publication::detail
