#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::memory::engine {

// One column of a public relation of the index, as callers are told about it.
struct MemorySchemaColumn {
    std::string_view name;
    std::string_view type;  // the declared type name
    std::string_view description;
    bool nullable = false;
};

// One public table or view of the index. The name is "memory." followed by the relation's name
// in the file; the kind is "table" or "view".
struct MemorySchemaRelation {
    std::string_view name;
    std::string_view kind;
    std::string_view description;
    std::vector<MemorySchemaColumn> columns;
};

// The descriptions of all public relations, in their fixed order, with the two versions.
struct MemorySchema {
    std::vector<MemorySchemaRelation> relations;
    std::uint32_t schema_version = 0;
    std::uint32_t parser_contract_version = 0;
};

// One problem of the memory sources, with its public code and the fixed advice for it.
struct MemoryDiagnostic {
    std::optional<std::uint64_t> line;    // 1-based, when known
    std::optional<std::uint64_t> column;  // present exactly with `line`, and then 0
    std::string path;                     // repository-relative path, or a document identity
    std::string message;
    std::string_view code;  // "MEM001" to "MEM009"
    std::string_view remediation;
};

// The counters of one index build, in their fixed order.
struct IndexSummary {
    std::uint64_t documents = 0;             // document rows, valid or not
    std::uint64_t sections = 0;              // section rows, preambles included
    std::uint64_t list_items = 0;            // list-item rows
    std::uint64_t list_item_statements = 0;  // multi-row list-item statements run
    std::uint64_t peak_documents = 0;        // most documents holding parsed content at once
    std::uint64_t links = 0;                 // link rows
    std::uint64_t tags = 0;                  // tag rows
    std::uint64_t skill_files = 0;           // skill-file rows
    std::uint64_t source_diagnostics = 0;    // discovery diagnostics
    std::uint64_t corpus_diagnostics = 0;    // corpus diagnostics of all batches
    std::uint64_t graph_diagnostics = 0;     // diagnostics of the resolved graph

    friend bool operator==(const IndexSummary&, const IndexSummary&) = default;
};

// What a build hands to publication: the diagnostics of the sources, the counters (complete also
// when nothing is published), and whether the file may replace the index. It may not only when a
// check found diagnostics.
struct PublicationResult {
    std::vector<MemoryDiagnostic> diagnostics;
    IndexSummary summary;
    bool published = false;
};

// The answer of a check: the diagnostics, and the summary exactly when the check published a
// fresh index (it found no diagnostic).
struct MemoryCheckResult {
    std::optional<IndexSummary> summary;
    std::vector<MemoryDiagnostic> diagnostics;
};

}  // namespace tovra::memory::engine
