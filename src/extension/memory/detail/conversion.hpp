#pragma once

#include <utility>
#include <vector>

#include "memory/engine/models.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::memory::detail {

// Python shapes of the memory engine's results. Each consumes the engine value and returns a new
// object, or null with the Python error set. Every list becomes a tuple in the same order.

// The tuple of a str per text, in order.
template <class Texts>
platform::cpython::OwnedRef tuple_of_strs(const Texts& texts) {
    std::vector<platform::cpython::OwnedRef> items;
    items.reserve(texts.size());
    for (const auto& text : texts) {
        items.push_back(platform::cpython::new_str(text));
        if (!items.back()) {
            return {};
        }
    }
    return platform::cpython::tuple_of(std::move(items));
}

// (schema_version, parser_contract_version, ((name, kind, description), ...)).
platform::cpython::OwnedRef memory_schema_object(tovra::memory::engine::MemorySchema schema);

// (name, kind, description, ((column, type, nullable, description), ...)).
platform::cpython::OwnedRef memory_relation_schema_object(
    tovra::memory::engine::MemorySchemaRelation relation);

// The nine counters of a build shown to callers, in their fixed order: documents, sections,
// list items, links, tags, skill files and the three diagnostic counts.
platform::cpython::OwnedRef index_summary_object(
    const tovra::memory::engine::IndexSummary& summary);

// The same nine counters of a summary made without an index.
platform::cpython::OwnedRef memory_summary_object(
    const tovra::memory::engine::MemorySummary& summary);

// (code, path, line or None, column or None, message, remediation).
platform::cpython::OwnedRef memory_diagnostic_object(
    tovra::memory::engine::MemoryDiagnostic diagnostic);

// (tuple of diagnostic tuples, summary tuple or None).
platform::cpython::OwnedRef memory_check_result_object(
    tovra::memory::engine::MemoryCheckResult result);

// (added, changed, moved, removed, unchanged, rebuilt, source_changed, documents, sections,
// links).
platform::cpython::OwnedRef sync_summary_object(const tovra::memory::engine::SyncSummary& summary);

// (((source, destination), ...), sync tuple or None).
platform::cpython::OwnedRef memory_archive_result_object(
    tovra::memory::engine::MemoryArchiveResult result);

// The twelve counts of the overview, in field order.
platform::cpython::OwnedRef memory_overview_object(
    const tovra::memory::engine::MemoryOverview& overview);

// (identity, artifact_kind, archive_state, repository_relative_path, basename, slug,
// title or None, depth, is_root).
platform::cpython::OwnedRef memory_graph_node_object(tovra::memory::engine::MemoryGraphNode node);

// (source_identity, ordinal, relationship, target, resolution_status,
// resolved_document_identity or None, on_cycle).
platform::cpython::OwnedRef memory_graph_edge_object(tovra::memory::engine::MemoryGraphEdge edge);

// (match_kind, roots, nodes, edges, node_limit_reached, edge_limit_reached).
platform::cpython::OwnedRef memory_graph_result_object(
    tovra::memory::engine::MemoryGraphResult result);

}  // namespace tovra::extension::memory::detail
