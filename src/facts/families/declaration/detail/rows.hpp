#pragma once

#include <span>
#include <string>
#include <vector>

#include "facts/common/module_source.hpp"
#include "facts/families/declaration/models.hpp"
#include "facts/naming/classes.hpp"

// The steps of the declaration extraction. The steps that append to one list run in the order
// that fixes it.
namespace tovra::facts::families::declaration::detail {

namespace python_syntax = platform::python_syntax;
using common::ModuleSource;
using Statements = std::span<const python_syntax::Statement* const>;

// The statements of the module that the steps read, each kind in breadth-first order.
struct StatementsByKind {
    Statements classes;
    Statements assignments;  // plain ones
    Statements annotated_assignments;
    Statements type_aliases;  // `type` statements
};

// Model, type and exception classes at any depth; returns what each of `classes` is.
std::vector<naming::ClassKinds> collect_class_rows(Statements classes, const ModuleSource& module,
                                                   ModuleDeclarationRows& rows);

// One row per top-level statement after a leading docstring, and the `__all__` assignments.
// `classes` and `kinds`: classes already judged (what collect_class_rows returns), the
// top-level ones first in body order.
void collect_statement_rows(const ModuleSource& module, Statements classes,
                            std::span<const naming::ClassKinds> kinds, ModuleDeclarationRows& rows);

// The type aliases at any depth: `NewType` assignments, then public annotated aliases (and
// annotated `NewType` assignments), then public `type` statements.
void collect_alias_rows(const StatementsByKind& statements, const ModuleSource& module,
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
