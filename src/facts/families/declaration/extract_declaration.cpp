#include "facts/families/declaration/extract_declaration.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/statements.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::declaration {
namespace {

namespace python_syntax = platform::python_syntax;

std::uint32_t count_classes(const python_syntax::Module& module) {
    const auto count = std::count_if(module.body.begin(), module.body.end(),
                                     [](const python_syntax::Statement* statement) {
                                         return statement->is<python_syntax::ClassDef>();
                                     });
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(count), std::numeric_limits<std::uint32_t>::max()));
}

// `statements`: the statements of the module that the rows come from (every statement will do),
// each kind breadth first: class definitions, assignments, annotated assignments and `type`
// statements.
ModuleDeclarationRows declaration_rows(std::span<const python_syntax::Statement* const> statements,
                                       const common::ModuleSource& located) {
    const python_syntax::Module& module = located.module;
    ModuleDeclarationRows rows;
    detail::collect_class_rows(statements, located, rows);
    detail::collect_statement_rows(located, rows);
    detail::collect_alias_rows(statements, located, rows);
    rows.is_empty_or_docstring_only = naming::is_empty_or_docstring_only(module);
    rows.is_pure_reexport = detail::is_pure_reexport(module);
    rows.top_level_class_count = count_classes(module);
    detail::collect_import_time_calls(located, rows);
    rows.main_entry_names = detail::imported_main_entry_names(module);
    rows.main_calls = detail::main_call_rows(located);
    return rows;
}

}  // namespace

ModuleDeclarationRows extract_module_declarations(const python_syntax::Module& module,
                                                  const positions::LineIndex& lines,
                                                  std::string_view source) {
    return declaration_rows(common::statements_breadth_first(module), {module, lines, source});
}

ModuleDeclarationRows extract_module_declarations(const program::ProgramData& program) {
    // The statements of those kinds in the shared walk, one kind after another.
    const syntax::NodesWithParents& walk = program.module_nodes();
    const common::EnclosingDefinitions& definitions = *program.enclosing_definitions();
    std::vector<const python_syntax::Statement*> statements;
    for (const python_syntax::StatementKind kind :
         {python_syntax::StatementKind::ClassDef, python_syntax::StatementKind::Assign,
          python_syntax::StatementKind::AnnAssign, python_syntax::StatementKind::TypeAlias}) {
        for (const std::uint32_t position : definitions.positions_of(kind)) {
            statements.push_back(&walk.nodes[position].statement());
        }
    }
    return declaration_rows(statements, {program.parsed.module(), program.lines,
                                         program.parsed.source(), &program.line_locator()});
}

}  // namespace tovra::facts::families::declaration
