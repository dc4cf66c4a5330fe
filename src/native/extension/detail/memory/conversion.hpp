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

}  // namespace tovra::native::extension::detail::memory
