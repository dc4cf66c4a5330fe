#pragma once

#include <span>
#include <string>
#include <vector>

#include "facts/common/module_source.hpp"
#include "facts/families/declaration/models.hpp"

// The steps of the declaration extraction. `statements` holds the statements of the module that
// the steps read (every statement will do), the statements of each kind in breadth-first order;
// the steps that append to one list run in the order that fixes it.
namespace tovra::facts::families::declaration::detail {

namespace python_syntax = platform::python_syntax;
using common::ModuleSource;
using Statements = std::span<const python_syntax::Statement* const>;

// Model, type and exception classes at any depth.
void collect_class_rows(Statements statements, const ModuleSource& module,
                        ModuleDeclarationRows& rows);

// One row per top-level statement after a leading docstring, and the `__all__` assignments.
void collect_statement_rows(const ModuleSource& module, ModuleDeclarationRows& rows);

// The type aliases at any depth: `NewType` assignments, then public annotated aliases (and
// annotated `NewType` assignments), then public `type` statements.
void collect_alias_rows(Statements statements, const ModuleSource& module,
                        ModuleDeclarationRows& rows);

// Calls written as whole statements that run when the module is imported, in source order.
void collect_import_time_calls(const ModuleSource& module, ModuleDeclarationRows& rows);

// The names that top-level `from` imports of a `main` module bind.
std::vector<std::string> imported_main_entry_names(const python_syntax::Module& module);

// The calls inside the first top-level function named `main`, breadth first.
std::vector<NamedCallRow> main_call_rows(const ModuleSource& module);

// Whether the module only imports names and lists them in `__all__`.
bool is_pure_reexport(const python_syntax::Module& module);

}  // namespace tovra::facts::families::declaration::detail
