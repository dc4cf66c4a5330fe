#pragma once

#include "memory/engine/models.hpp"
#include "platform/cpython/owned_ref.hpp"

namespace tovra::native::extension::detail::memory {

// Python shapes of the memory engine's results. Each consumes the engine value and returns a new
// object, or null with the Python error set. Every list becomes a tuple in the same order.

// (schema_version, parser_contract_version, ((name, kind, description), ...)).
platform::cpython::OwnedRef memory_schema_object(tovra::memory::engine::MemorySchema schema);

// (name, kind, description, ((column, type, nullable, description), ...)).
platform::cpython::OwnedRef memory_relation_schema_object(
    tovra::memory::engine::MemorySchemaRelation relation);

// The nine counters of a build shown to callers, in their fixed order: documents, sections,
// list items, links, tags, skill files and the three diagnostic counts.
platform::cpython::OwnedRef index_summary_object(const tovra::memory::engine::IndexSummary& summary);

// (code, path, line or None, column or None, message, remediation).
platform::cpython::OwnedRef memory_diagnostic_object(
    tovra::memory::engine::MemoryDiagnostic diagnostic);

// (tuple of diagnostic tuples, summary tuple or None).
platform::cpython::OwnedRef memory_check_result_object(
    tovra::memory::engine::MemoryCheckResult result);

}  // namespace tovra::native::extension::detail::memory
