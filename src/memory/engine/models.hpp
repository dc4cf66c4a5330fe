#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "memory/engine/types.hpp"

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

// What a synchronisation found and did. The five counts cover documents and skill files
// together; the three row counts are those of the index after the call.
struct SyncSummary {
    std::uint64_t added = 0;      // sources the index did not know
    std::uint64_t changed = 0;    // known sources whose content differs
    std::uint64_t moved = 0;      // known content under another path
    std::uint64_t removed = 0;    // known sources that are gone
    std::uint64_t unchanged = 0;  // same source, content and path
    bool rebuilt = false;         // the index was published again
    bool source_changed = false;  // one of the first four counts is not 0
    std::uint64_t documents = 0;
    std::uint64_t sections = 0;
    std::uint64_t links = 0;

    friend bool operator==(const SyncSummary&, const SyncSummary&) = default;
};

// What to archive: the paths asked for (repository-relative documents or skill bundles), or,
// when there are none, the finished tasks whose last change is at least `archive_after_days`
// old (0: none). Requested tasks need `confirmed`.
struct MemoryArchiveRequest {
    std::string repository_root;
    std::string database_path;
    std::vector<std::string> requested_paths;
    std::uint64_t archive_after_days = 0;
    bool confirmed = false;
};

// One move made by an archival, as repository-relative "/"-joined texts.
struct MemoryArchiveMove {
    std::string source;
    std::string destination;

    friend bool operator==(const MemoryArchiveMove&, const MemoryArchiveMove&) = default;
};

// The moves in the order they were made, and the synchronisation that followed them (absent
// exactly when there was nothing to move).
struct MemoryArchiveResult {
    std::vector<MemoryArchiveMove> moves;
    std::optional<SyncSummary> sync;
};

// The counts of a memory folder made without an index, in the order of the build's counters
// that callers are shown.
struct MemorySummary {
    std::uint64_t documents = 0;           // documents, parsed or not
    std::uint64_t sections = 0;            // headed sections, plus one per non-blank preamble
    std::uint64_t list_items = 0;          // list items of parsed documents
    std::uint64_t links = 0;               // links of the resolved graph
    std::uint64_t tags = 0;                // tags of parsed documents
    std::uint64_t skill_files = 0;         // support files of skill bundles
    std::uint64_t source_diagnostics = 0;  // discovery diagnostics
    std::uint64_t corpus_diagnostics = 0;  // corpus diagnostics
    std::uint64_t graph_diagnostics = 0;   // diagnostics of the resolved graph

    friend bool operator==(const MemorySummary&, const MemorySummary&) = default;
};

// The headline counts of a published index: active tasks by lifecycle, active notes, decisions
// and skills, archived documents, and the totals of documents and sections.
struct MemoryOverview {
    std::uint64_t active_not_started_tasks = 0;
    std::uint64_t active_in_progress_tasks = 0;
    std::uint64_t active_completed_tasks = 0;
    std::uint64_t active_cancelled_tasks = 0;
    std::uint64_t active_superseded_tasks = 0;
    std::uint64_t active_notes = 0;
    std::uint64_t active_decisions = 0;
    std::uint64_t active_skills = 0;
    std::uint64_t archived_tasks = 0;
    std::uint64_t archived_other_documents = 0;
    std::uint64_t total_documents = 0;
    std::uint64_t total_sections = 0;

    friend bool operator==(const MemoryOverview&, const MemoryOverview&) = default;
};

// One value of a query result. Integers travel as their exact decimal text; blobs as the map
// ("$type": "blob", "hex": lowercase hexadecimal bytes). Lists and maps nest to any depth.
struct MemoryQueryValue;
struct MemoryQueryMapEntry;
struct MemoryQueryNull {
    friend bool operator==(MemoryQueryNull, MemoryQueryNull) = default;
};
struct MemoryQueryInteger {
    std::string decimal;
    friend bool operator==(const MemoryQueryInteger&, const MemoryQueryInteger&) = default;
};
using MemoryQueryList = std::vector<MemoryQueryValue>;
using MemoryQueryMap = std::vector<MemoryQueryMapEntry>;

struct MemoryQueryValue {
    std::variant<MemoryQueryNull, bool, MemoryQueryInteger, double, std::string, MemoryQueryList,
                 MemoryQueryMap>
        value;
    friend bool operator==(const MemoryQueryValue&, const MemoryQueryValue&) = default;
};

struct MemoryQueryMapEntry {
    std::string key;
    MemoryQueryValue value;
    friend bool operator==(const MemoryQueryMapEntry&, const MemoryQueryMapEntry&) = default;
};

// The answer of a read-only query: the column names and storage-class names ("Null", "Integer",
// "Real", "Text" or "Blob", the first class other than Null seen in the column), at most `limit`
// rows in the order SQLite returns them, and whether more rows were left out.
struct MemoryQueryResult {
    std::vector<std::string> columns;
    std::vector<std::string_view> types;
    std::vector<std::vector<MemoryQueryValue>> rows;
    bool truncated = false;
};

// A walk over the stored links, from the documents a selector picks.
struct MemoryGraphRequest {
    std::string selector;  // an identity, path, basename, slug or title, or a part of one
    MemoryGraphDirection direction = MemoryGraphDirection::outbound;
    std::vector<MemoryGraphRelationship> relationships;  // empty: every link
    std::uint64_t depth = 0;                             // 1 to 5 link steps
    std::uint64_t max_nodes = 0;                         // 1 to 200, roots included
    std::uint64_t max_edges = 0;                         // 1 to 500
    bool include_archived = false;  // archived documents may be roots and are expanded
};

// A document met by a walk.
struct MemoryGraphNode {
    std::string identity;
    std::string artifact_kind;
    std::string archive_state;
    std::string repository_relative_path;
    std::string basename;
    std::string slug;
    std::optional<std::string> title;
    std::uint64_t depth = 0;  // link steps from the nearest root; 0 for roots
    bool is_root = false;

    friend bool operator==(const MemoryGraphNode&, const MemoryGraphNode&) = default;
};

// A link followed by a walk.
struct MemoryGraphEdge {
    std::string source_identity;
    std::uint64_t ordinal = 0;
    std::string relationship;  // "link" for a link without a kind
    std::string target;        // as authored
    std::string resolution_status;
    std::optional<std::string> resolved_document_identity;
    bool on_cycle = false;  // the link closes a cycle among the result's edges

    friend bool operator==(const MemoryGraphEdge&, const MemoryGraphEdge&) = default;
};

// The answer of a walk: how the roots were matched ("exact" or "substring"), the roots in
// identity order, the nodes sorted by identity, the edges by source and ordinal, and whether the
// node or edge limit cut the walk short.
struct MemoryGraphResult {
    std::string match_kind;
    std::vector<std::string> roots;
    std::vector<MemoryGraphNode> nodes;
    std::vector<MemoryGraphEdge> edges;
    bool node_limit_reached = false;
    bool edge_limit_reached = false;
};

}  // namespace tovra::memory::engine
