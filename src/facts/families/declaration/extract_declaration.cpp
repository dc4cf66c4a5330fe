/*
 * Assembles all declaration facts of a module from two sources: lists of classes, assignments and
 * aliases at any depth, picked out of the program's shared walk, and the module body itself for
 * the top-level facts. The four lists are consecutive slices of one vector of pointers, which is
 * sized in full before the first slice is taken. The slices are then handed to the individual
 * steps, which append to a single result in a fixed order.
 */
#include "facts/families/declaration/extract_declaration.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/statements.hpp"
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::families::declaration {
namespace {

namespace python_syntax = platform::python_syntax;

// Counts only classes standing directly in the module body, unlike the class list from the walk,
// which includes nested ones.
std::uint32_t count_classes(const python_syntax::Module& module) {
    const auto count = std::count_if(module.body.begin(), module.body.end(),
                                     [](const python_syntax::Statement* statement) {
                                         return statement->is<python_syntax::ClassDef>();
                                     });
    // The count is capped at the largest 32-bit value rather than wrapping round to a small
    // number.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(count), std::numeric_limits<std::uint32_t>::max()));
}

ModuleDeclarationRows declaration_rows(const detail::StatementsByKind& statements,
                                       const common::ModuleSource& located) {
    const python_syntax::Module& module = located.module;
    ModuleDeclarationRows rows;
    // This step has to come first: the statement rows need `kinds`, and type classes must enter
    // `type_declarations` before the aliases do.
    const std::vector<naming::ClassKinds> kinds =
        detail::collect_class_rows(statements.classes, located, rows);
    detail::collect_statement_rows(located, statements.classes, kinds, rows);
    detail::collect_alias_rows(statements, located, rows);
    rows.is_empty_or_docstring_only = naming::is_empty_or_docstring_only(module);
    rows.is_pure_reexport = detail::is_pure_reexport(module);
    rows.top_level_class_count = count_classes(module);
    detail::collect_import_time_calls(located, rows);
    rows.main_entry_names = detail::imported_main_entry_names(module);
    rows.main_calls = detail::main_call_rows(located);
    return rows;
}

// The statements of the shared walk of one kind, breadth first.
detail::Statements walked(const syntax::NodesWithParents& walk,
                          const common::EnclosingDefinitions& definitions,
                          python_syntax::StatementKind kind,
                          std::vector<const python_syntax::Statement*>& statements) {
    const auto positions = definitions.positions_of(kind);
    // Marks where this kind's slice begins. With two classes already stored and three assignments
    // to add, `first` is 2 and the slice covers indices 2 to 4.
    const std::size_t first = statements.size();
    for (const std::uint32_t position : positions) {
        // Each position is an index into `walk.nodes`, so the definitions must have been built
        // from this same walk.
        statements.push_back(&walk.nodes[position].statement());
    }
    // The span points into the vector's storage, so it stays usable only while the vector is alive
    // and does not reallocate.
    return {statements.data() + first, positions.size()};
}

}  // namespace

ModuleDeclarationRows extract_module_declarations(const program::ParsedProgram& program) {
    // The statements of those kinds in the shared walk, one kind after another.
    const syntax::NodesWithParents& walk = program.module_nodes();
    const common::EnclosingDefinitions& definitions = *program.enclosing_definitions();
    using Kind = python_syntax::StatementKind;
    std::vector<const python_syntax::Statement*> statements;
    // Reserving the full total is required, not just faster: if a later call made the vector grow,
    // the slices already handed out would dangle. A kind added below must be added to this sum
    // too.
    statements.reserve(definitions.positions_of(Kind::ClassDef).size() +
                       definitions.positions_of(Kind::Assign).size() +
                       definitions.positions_of(Kind::AnnAssign).size() +
                       definitions.positions_of(Kind::TypeAlias).size());
    detail::StatementsByKind by_kind;
    by_kind.classes = walked(walk, definitions, Kind::ClassDef, statements);
    by_kind.assignments = walked(walk, definitions, Kind::Assign, statements);
    by_kind.annotated_assignments = walked(walk, definitions, Kind::AnnAssign, statements);
    by_kind.type_aliases = walked(walk, definitions, Kind::TypeAlias, statements);
    // The slices are read only during this call, while `statements` is still alive; the returned
    // rows hold strings and positions of their own.
    return declaration_rows(by_kind, {program.parsed.module(), program.lines,
                                      program.parsed.source(), &program.line_locator()});
}

}  // namespace tovra::facts::families::declaration
