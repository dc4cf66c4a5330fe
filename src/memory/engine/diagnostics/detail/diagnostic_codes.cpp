/*
 * Maps the numbers of discovery, corpus and graph problem kinds to public codes and advice. Three
 * tables pair named kinds with their codes, and one shared search finds the row whose kind has the
 * requested number. Compile-time checks tie each table to the numbers from 0 up to its size, so
 * the order of the rows does not matter. The texts are string literals, so the returned views stay
 * valid for the whole run of the program.
 */
#include "memory/engine/diagnostics/detail/diagnostic_codes.hpp"

#include <cstddef>

#include "memory/corpus/types.hpp"
#include "memory/graph/types.hpp"
#include "memory/source/types.hpp"

namespace tovra::memory::engine::diagnostics::detail {
namespace {

// Shared by six discovery kinds that concern file, task or skill names; a change of the advice
// reaches all six.
constexpr DiagnosticCode kNaming{
    "MEM001",
    "Rename the document to the canonical timestamp, artifact prefix, and kebab-case grammar."};
constexpr DiagnosticCode kPlacement{
    "MEM002", "Move the source into its canonical task, knowledge, skill, or archive location."};
// Serves document and heading targets alike, which is why the advice mentions both.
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
// Used for a failure during discovery. An unreadable document in the corpus table gives the same
// advice, but under MEM003.
constexpr DiagnosticCode kFilesystem{
    "MEM008", "Restore readable filesystem access and rerun memory validation."};
constexpr DiagnosticCode kCollision{
    "MEM009", "Rename one conflicting source so identities and portable names are unique."};

// The one code of all corpus kinds. It is kept apart from any advice because the advice differs
// between their rows.
constexpr std::string_view kContent = "MEM003";
// Shared by two kinds: a missing title and a first heading that is not a title.
constexpr std::string_view kTitle =
    "Start the document with one non-empty level-one Markdown title.";

// One row of a code table: the diagnostic kind it serves and its code.
template <class Kind>
struct KindCode {
    Kind kind;
    DiagnosticCode code;
};

using Discovery = source::DiscoveryDiagnosticKind;
constexpr KindCode<Discovery> kDiscoveryCodes[] = {
    {Discovery::root_markdown_file, kPlacement}, {Discovery::non_canonical_entry, kPlacement},
    {Discovery::non_portable_path, kUnsafePath}, {Discovery::unparsable_file_name, kNaming},
    {Discovery::invalid_timestamp, kNaming},     {Discovery::missing_artifact_prefix, kNaming},
    {Discovery::missing_task_category, kNaming}, {Discovery::invalid_slug, kNaming},
    {Discovery::reserved_skill_name, kNaming},   {Discovery::symlink_entry, kUnsafePath},
    {Discovery::non_regular_entry, kUnsafePath}, {Discovery::missing_skill_document, kPlacement},
    {Discovery::filesystem_error, kFilesystem},  {Discovery::duplicate_identity, kCollision},
    {Discovery::duplicate_basename, kCollision}, {Discovery::case_collision, kCollision},
};

using Corpus = corpus::CorpusDiagnosticKind;
constexpr KindCode<Corpus> kCorpusCodes[] = {
    {Corpus::unreadable,
     {kContent, "Restore readable filesystem access and rerun memory validation."}},
    {Corpus::changed,
     {kContent, "Stop concurrent source modification and rerun memory validation."}},
    {Corpus::not_utf8, {kContent, "Encode the memory document as valid UTF-8."}},
    {Corpus::missing_title, {kContent, kTitle}},
    {Corpus::first_heading_not_title, {kContent, kTitle}},
    {Corpus::several_titles,
     {kContent, "Keep one level-one title and convert later headings to subordinate levels."}},
};

using Graph = graph::GraphDiagnosticKind;
constexpr KindCode<Graph> kGraphCodes[] = {
    {Graph::unresolved_document_target, kUnresolved},
    {Graph::ambiguous_document_target, kAmbiguous},
    {Graph::unresolved_heading_target, kUnresolved},
    {Graph::ambiguous_heading_target, kAmbiguous},
    {Graph::self_dependency, kDependency},
    {Graph::dependency_cycle, kDependency},
};

// The code of the row whose kind has the number; the empty code when no row has it.
template <class Kind, std::size_t N>
DiagnosticCode lookup(const KindCode<Kind> (&rows)[N], std::uint8_t kind) noexcept {
    // A linear search is enough, as the largest table has 16 rows. The static assertions below
    // leave one row at most for a number, so the first match is the only one.
    for (const KindCode<Kind>& row : rows) {
        if (static_cast<std::uint8_t>(row.kind) == kind) {
            return row.code;
        }
    }
    return DiagnosticCode{};
}

// Whether every kind up to the table's size has exactly one row.
template <class Kind, std::size_t N>
constexpr bool covers_every_kind(const KindCode<Kind> (&rows)[N]) {
    // Counting per number finds gaps and duplicates alike. Three rows numbered 0, 1, 1 fail
    // because 1 is counted twice, and rows numbered 0, 1, 3 fail because 2 is counted zero times.
    for (std::size_t number = 0; number < N; ++number) {
        std::size_t rows_of_kind = 0;
        for (const KindCode<Kind>& row : rows) {
            // Compared at full width, so a kind numbered 256 would not pass for 0. Once the check
            // holds, the numbers lie below the table size and the narrowing in `lookup` loses
            // nothing.
            rows_of_kind += static_cast<std::size_t>(row.kind) == number ? 1 : 0;
        }
        if (rows_of_kind != 1) {
            return false;
        }
    }
    return true;
}
// Each table is measured against its own size, so a kind appended to an enumeration needs a row
// here as well; without one, `lookup` returns the empty code for it.
static_assert(covers_every_kind(kDiscoveryCodes));
static_assert(covers_every_kind(kCorpusCodes));
static_assert(covers_every_kind(kGraphCodes));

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

}  // namespace tovra::memory::engine::diagnostics::detail
