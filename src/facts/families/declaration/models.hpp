#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facts/positions/models.hpp"

namespace tovra::facts::families::declaration {

using positions::LinePosition;

// One top-level statement and how it classifies.
struct ModuleStatementRow {
    // The plain names the statement assigns (targets of an assignment, the name of an annotated
    // assignment).
    std::vector<std::string> names;
    std::optional<std::string> function_name;  // a `def` or `async def`
    std::optional<std::string> class_name;     // a `class`
    std::uint32_t line = 1;
    std::uint32_t column = 0;  // a decorated definition: its `def`, `async` or `class` keyword
    bool is_import = false;
    bool is_assignment = false;  // plain or annotated, with or without a value; not augmented
    bool is_type_statement = false;
    // An `if` without `elif` or `else` whose test is named TYPE_CHECKING (`typing.TYPE_CHECKING`
    // too) and whose body holds only imports.
    bool is_type_checking_imports = false;
    bool is_model_class = false;
    bool is_type_class = false;
    bool is_exception_class = false;
    bool has_dataclass_decorator = false;
    bool is_string_expression = false;  // a string literal (not bytes, not an f-string) alone
    bool assigns_all = false;           // one of `names` is `__all__`
    bool is_rule_function = false;
    // An `if` whose test is the bare name TYPE_CHECKING or `__name__ == "__main__"`.
    bool is_nonexecuting_guard = false;

    friend bool operator==(const ModuleStatementRow&, const ModuleStatementRow&) = default;
};

// One declared type: a type class, a `NewType`, a public type alias.
struct TypeDeclarationRow {
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    bool is_private = false;

    friend bool operator==(const TypeDeclarationRow&, const TypeDeclarationRow&) = default;
};

// One call inside the module's `main` function.
struct NamedCallRow {
    std::optional<std::string> callee;  // the called name, when a plain name is called
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const NamedCallRow&, const NamedCallRow&) = default;
};

// The declaration family of a module.
struct ModuleDeclarationRows {
    // Every top-level statement in body order, a leading docstring left out.
    std::vector<ModuleStatementRow> statements;
    std::vector<LinePosition> all_assignments;  // the statements that assign `__all__`
    // Calls written as whole statements that run when the module is imported.
    std::vector<LinePosition> import_time_calls;
    // Names bound by top-level `from` imports of a module named `main` or inside one.
    std::vector<std::string> main_entry_names;
    std::vector<NamedCallRow> main_calls;  // the calls inside the top-level `main` function
    std::vector<LinePosition> model_classes;
    std::vector<TypeDeclarationRow> type_declarations;  // type classes, then type aliases
    std::vector<LinePosition> exception_classes;
    std::uint32_t top_level_class_count = 0;
    bool is_empty_or_docstring_only = false;
    // Imports and `__all__` assignments only (at least one of each).
    bool is_pure_reexport = false;

    friend bool operator==(const ModuleDeclarationRows&, const ModuleDeclarationRows&) = default;
};

}  // namespace tovra::facts::families::declaration
