#include "memory/engine/detail/reporting/diagnostic_codes.hpp"

#include <array>

namespace tovra::memory::engine::detail::reporting {
namespace {

constexpr DiagnosticCode kNaming{
    "MEM001",
    "Rename the document to the canonical timestamp, artifact prefix, and kebab-case grammar."};
constexpr DiagnosticCode kPlacement{
    "MEM002", "Move the source into its canonical task, knowledge, skill, or archive location."};
constexpr DiagnosticCode kUnresolved{
    "MEM004", "Correct the authored target or add the missing canonical document or heading."};
constexpr DiagnosticCode kAmbiguous{
    "MEM005", "Use an exact canonical path or identity that resolves to one target."};
constexpr DiagnosticCode kDependency{
    "MEM006", "Remove the self-dependency or revise dependencies so the task graph is acyclic."};
constexpr DiagnosticCode kUnsafePath{
    "MEM007",
    "Use a regular file beneath the canonical memory root without symlinks or unsafe path "
    "components."};
constexpr DiagnosticCode kFilesystem{
    "MEM008", "Restore readable filesystem access and rerun memory validation."};
constexpr DiagnosticCode kCollision{
    "MEM009", "Rename one conflicting source so identities and portable names are unique."};

constexpr std::string_view kContent = "MEM003";
constexpr std::string_view kTitle =
    "Start the document with one non-empty level-one Markdown title.";

// Indexed by the discovery kind.
constexpr std::array<DiagnosticCode, 16> kDiscoveryCodes = {
    kPlacement,   // 0 a markdown file directly in the memory folder
    kPlacement,   // 1 an entry outside the canonical tree
    kUnsafePath,  // 2 a path that is not portable
    kNaming,      // 3 an unparsable file name
    kNaming,      // 4 an invalid timestamp
    kNaming,      // 5 a missing artifact prefix
    kNaming,      // 6 a missing task category
    kNaming,      // 7 an invalid slug or skill name
    kNaming,      // 8 a reserved skill name
    kUnsafePath,  // 9 a symbolic link
    kUnsafePath,  // 10 neither a folder nor a regular file
    kPlacement,   // 11 a skill bundle without its skill document
    kFilesystem,  // 12 a file-system failure
    kCollision,   // 13 a shared identity
    kCollision,   // 14 a shared basename
    kCollision,   // 15 paths that differ only by case
};

// Indexed by the corpus kind.
constexpr std::array<DiagnosticCode, 6> kCorpusCodes = {
    DiagnosticCode{kContent, "Restore readable filesystem access and rerun memory validation."},
    DiagnosticCode{kContent, "Stop concurrent source modification and rerun memory validation."},
    DiagnosticCode{kContent, "Encode the memory document as valid UTF-8."},
    DiagnosticCode{kContent, kTitle},
    DiagnosticCode{kContent, kTitle},
    DiagnosticCode{kContent,
                   "Keep one level-one title and convert later headings to subordinate levels."},
};

// Indexed by the graph kind: unresolved and ambiguous document and heading targets, then the
// self-dependency and the dependency cycle.
constexpr std::array<DiagnosticCode, 6> kGraphCodes = {
    kUnresolved, kAmbiguous, kUnresolved, kAmbiguous, kDependency, kDependency,
};

template <std::size_t N>
DiagnosticCode lookup(const std::array<DiagnosticCode, N>& codes, std::uint8_t kind) noexcept {
    return kind < N ? codes[kind] : DiagnosticCode{};
}

}  // namespace

DiagnosticCode discovery_code(std::uint8_t kind) noexcept {
    return lookup(kDiscoveryCodes, kind);
}

DiagnosticCode corpus_code(std::uint8_t kind) noexcept {
    return lookup(kCorpusCodes, kind);
}

DiagnosticCode graph_code(std::uint8_t kind) noexcept {
    return lookup(kGraphCodes, kind);
}

}  // namespace tovra::memory::engine::detail::reporting
