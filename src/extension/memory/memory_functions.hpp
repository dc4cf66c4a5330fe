#pragma once

#include "extension/binding/function.hpp"

namespace tovra::extension::memory {

// The Python functions of the memory index. Each converts its arguments with the interpreter
// lock held, runs one engine operation (without the lock, except for the schema functions, which
// read constant data) and converts the result. Engine errors raise RuntimeError with the error's
// text; a signal handler that raises during a read of the index (Ctrl-C) ends the read with its
// exception.

extern const binding::Function memory_dependency_probe;
extern const binding::Function memory_summary;
extern const binding::Function memory_rebuild;
extern const binding::Function memory_check;
extern const binding::Function memory_archive;
extern const binding::Function memory_sync;
extern const binding::Function memory_overview;
extern const binding::Function memory_schema_sql;
extern const binding::Function memory_schema;
extern const binding::Function memory_relation_schema;
extern const binding::Function memory_query;
extern const binding::Function memory_graph;

}  // namespace tovra::extension::memory
