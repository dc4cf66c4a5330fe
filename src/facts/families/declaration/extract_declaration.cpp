#include "facts/families/declaration/extract_declaration.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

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

// `statements`: every statement of the module, breadth first.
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
    // The statements of the shared walk, in its order, without its `elif` clauses.
    const syntax::NodesWithParents& walk = program.module_nodes();
    const std::vector<std::uint32_t>& positions =
        program.enclosing_definitions()->statement_positions();
    std::vector<const python_syntax::Statement*> statements;
    statements.reserve(positions.size());
    for (const std::uint32_t position : positions) {
        const syntax::ShapeNode& node = walk.nodes[position];
        if (node.kind() == syntax::ShapeKind::statement) {
            statements.push_back(&node.statement());
        }
    }
    return declaration_rows(statements,
                            {program.parsed.module(), program.lines, program.parsed.source()});
}

}  // namespace tovra::facts::families::declaration
