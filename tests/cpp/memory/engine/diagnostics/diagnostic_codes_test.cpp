/*
 * Checks the fixed mapping from numeric problem kinds to a diagnostic code and a remediation text,
 * and the order in which finished diagnostics are listed. Discovery, corpus and graph problems
 * each number their kinds from 0 and have their own lookup function, so the same number means
 * something different in each.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory/engine/diagnostics/detail/diagnostic_codes.hpp"
#include "memory/engine/diagnostics/memory_diagnostics.hpp"

namespace tovra::memory::engine::diagnostics::detail {
namespace {

TEST(DiagnosticCodes, EveryKindHasItsCode) {
    // The array index is the kind, so inserting or reordering a kind shifts the entries after it.
    // Several kinds share a code: 3 to 8 all give MEM001.
    const char* discovery[16] = {"MEM002", "MEM002", "MEM007", "MEM001", "MEM001", "MEM001",
                                 "MEM001", "MEM001", "MEM001", "MEM007", "MEM007", "MEM002",
                                 "MEM008", "MEM009", "MEM009", "MEM009"};
    for (std::uint8_t kind = 0; kind < 16; ++kind) {
        EXPECT_EQ(discovery_code(kind).code, discovery[kind]) << int(kind);
        EXPECT_FALSE(discovery_code(kind).remediation.empty());
    }
    const char* graph[6] = {"MEM004", "MEM005", "MEM004", "MEM005", "MEM006", "MEM006"};
    for (std::uint8_t kind = 0; kind < 6; ++kind) {
        EXPECT_EQ(graph_code(kind).code, graph[kind]) << int(kind);
        EXPECT_EQ(corpus_code(kind).code, "MEM003") << int(kind);
    }
    // A number past the last kind, first at 16 for discovery and 6 for corpus, gives an empty
    // code.
    EXPECT_EQ(discovery_code(16).code, "");
    EXPECT_EQ(corpus_code(6).code, "");
    EXPECT_EQ(graph_code(255).code, "");
}

TEST(DiagnosticCodes, RemediationTexts) {
    EXPECT_EQ(discovery_code(3).remediation,
              "Rename the document to the canonical timestamp, artifact prefix, and kebab-case "
              "grammar.");
    // Advice can be shared across codes: discovery kind 12 is MEM008 and corpus kind 0 is MEM003,
    // yet both give the same text.
    EXPECT_EQ(discovery_code(12).remediation, corpus_code(0).remediation);
    EXPECT_EQ(corpus_code(1).remediation,
              "Stop concurrent source modification and rerun memory validation.");
    EXPECT_EQ(corpus_code(2).remediation, "Encode the memory document as valid UTF-8.");
    EXPECT_EQ(corpus_code(3).remediation, corpus_code(4).remediation);
    EXPECT_EQ(corpus_code(4).remediation,
              "Start the document with one non-empty level-one Markdown title.");
    EXPECT_EQ(corpus_code(5).remediation,
              "Keep one level-one title and convert later headings to subordinate levels.");
    EXPECT_EQ(graph_code(5).remediation,
              "Remove the self-dependency or revise dependencies so the task graph is acyclic.");
    EXPECT_EQ(discovery_code(9).remediation,
              "Use a regular file beneath the canonical memory root without symlinks or unsafe "
              "path components.");
    EXPECT_EQ(discovery_code(15).remediation,
              "Rename one conflicting source so identities and portable names are unique.");
    EXPECT_EQ(graph_code(1).remediation,
              "Use an exact canonical path or identity that resolves to one target.");
    EXPECT_EQ(graph_code(2).remediation,
              "Correct the authored target or add the missing canonical document or heading.");
    EXPECT_EQ(discovery_code(11).remediation,
              "Move the source into its canonical task, knowledge, skill, or archive location.");
}

TEST(DiagnosticOrder, PathThenLineThenColumnThenCodeThenMessage) {
    // A line comes with column 0 and a missing line with a missing column, so entries that tie on
    // the line tie on the column too and the code decides next.
    const auto diagnostic = [](std::string path, std::optional<std::uint64_t> line,
                               std::string_view code, std::string message) {
        std::optional<std::uint64_t> column;
        if (line) {
            column = 0;
        }
        return MemoryDiagnostic{line, column, std::move(path), std::move(message), code, ""};
    };
    std::vector<MemoryDiagnostic> list = {
        diagnostic("b", 10, "MEM004", "x"),
        diagnostic("b", 9, "MEM004", "x"),
        diagnostic("b", std::nullopt, "MEM009", "y"),
        diagnostic("a/b", 1, "MEM003", "z"),
        diagnostic("a", 1, "MEM003", "z"),
        diagnostic("b", 9, "MEM004", "a"),
        diagnostic("b", 9, "MEM003", "x"),
        diagnostic("b", std::nullopt, "MEM001", "first"),
        diagnostic("b", std::nullopt, "MEM001", "first"),
    };
    // Entries 7 and 8 agree in path, line, column, code and message. Only this text tells them
    // apart, so without it a swap by an unstable sort would go unnoticed.
    list[8].remediation = "second";  // equal keys keep their order
    sort_diagnostics(list);
    std::vector<std::string> order;
    for (const auto& d : list) {
        order.push_back(d.path + ":" + (d.line ? std::to_string(*d.line) : "-") + ":" +
                        std::string(d.code) + ":" + d.message + std::string(d.remediation));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"a:1:MEM003:z", "a/b:1:MEM003:z", "b:-:MEM001:first",
                                        "b:-:MEM001:firstsecond", "b:-:MEM009:y", "b:9:MEM003:x",
                                        "b:9:MEM004:a", "b:9:MEM004:x", "b:10:MEM004:x"}));
}

}  // namespace
}  // namespace tovra::memory::engine::diagnostics::detail
