/*
 * Holds the method table for the memory functions and attaches it to a module. Each entry ties a
 * Python name to its binding and to a docstring that opens with the signature; CPython takes the
 * text before the "--" marker as the function's text signature, so it has to agree with the names
 * in the binding's own signature. The table has static storage because CPython function objects
 * keep pointing at their PyMethodDef entries. Its size is written out, so adding a function means
 * raising the count too.
 */
#include "native/extension/detail/memory/register_memory_functions.hpp"

#include <array>

#include "native/extension/detail/memory/bindings.hpp"
#include "platform/cpython/module_building.hpp"

namespace tovra::native::extension::detail::memory {
namespace {

namespace cpython = platform::cpython;

// The registration table: the module's `__all__` lists these names in this order.
std::array<PyMethodDef, 12> kMemoryFunctions = {
    cpython::fast_function("memory_dependency_probe", memory_dependency_probe,
                           "memory_dependency_probe(repository_root)\n--\n\n"),
    cpython::fast_function("memory_summary", memory_summary,
                           "memory_summary(repository_root)\n--\n\n"),
    cpython::fast_function("memory_rebuild", memory_rebuild,
                           "memory_rebuild(repository_root, database_path)\n--\n\n"),
    cpython::fast_function("memory_check", memory_check,
                           "memory_check(repository_root, database_path)\n--\n\n"),
    cpython::fast_function(
        "memory_archive", memory_archive,
        "memory_archive(repository_root, database_path, requested_paths, archive_after_days, "
        "confirmed)\n--\n\n"),
    cpython::fast_function("memory_sync", memory_sync,
                           "memory_sync(repository_root, database_path)\n--\n\n"),
    cpython::fast_function("memory_overview", memory_overview,
                           "memory_overview(database_path)\n--\n\n"),
    cpython::no_argument_function("memory_schema_sql", memory_schema_sql,
                                  "memory_schema_sql()\n--\n\n"),
    cpython::no_argument_function("memory_schema", memory_schema, "memory_schema()\n--\n\n"),
    cpython::fast_function("memory_relation_schema", memory_relation_schema,
                           "memory_relation_schema(name)\n--\n\n"),
    cpython::fast_function("memory_query", memory_query,
                           "memory_query(database_path, sql, limit)\n--\n\n"),
    cpython::fast_function("memory_graph", memory_graph,
                           "memory_graph(database_path, request)\n--\n\n"),
};

}  // namespace

// The table is passed as a mutable array, not a copy, so the functions refer to these very entries
// for as long as they live.
bool register_memory_functions(PyObject* module) noexcept {
    return cpython::add_functions(module, kMemoryFunctions);
}

}  // namespace tovra::native::extension::detail::memory
