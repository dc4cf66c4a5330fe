#include "facts/families/annotation/extract_annotation.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/families/annotation/detail/indexed.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/families/annotation/detail/visitor.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::annotation {
namespace {

namespace ps = platform::python_syntax;

// The module variables and class attributes; `classes` holds the classes of the module breadth
// first. `lines`: the line index, or the program's line locator.
template <class Lines>
void variable_rows(const ps::Module& module, const std::vector<const ps::ClassDef*>& classes,
                   const Lines& lines, std::string_view source, AnnotationRows& rows) {
    for (const ps::Statement* statement : module.body) {
        detail::variable_rows(*statement, detail::kModuleExemptNames, lines, source,
                              rows.module_variables);
    }
    for (const ps::ClassDef* definition : classes) {
        if (detail::is_enum_class(*definition)) {
            continue;
        }
        for (const ps::Statement* member : definition->body) {
            detail::variable_rows(*member, detail::kClassExemptNames, lines, source,
                                  rows.class_attributes);
        }
    }
}

}  // namespace

AnnotationRows extract_annotations(const ps::Module& module, const positions::LineIndex& lines,
                                   std::string_view source) {
    std::vector<const ps::ClassDef*> classes;
    for (const ps::Statement* statement : common::statements_breadth_first(module)) {
        if (const auto* definition = statement->as<ps::ClassDef>()) {
            classes.push_back(definition);
        }
    }
    detail::AnnotationVisitor visitor(lines, source);
    for (const ps::Statement* statement : module.body) {
        visitor.visit(syntax::ShapeNode(*statement));
    }
    AnnotationRows rows{std::move(visitor.parameters),
                        std::move(visitor.returns),
                        std::move(visitor.locals),
                        {},
                        {}};
    variable_rows(module, classes, lines, source, rows);
    return rows;
}

AnnotationRows extract_annotations(const program::ProgramData& program) {
    const syntax::NodesWithParents& walk = program.module_nodes();
    const common::EnclosingDefinitions& definitions = *program.enclosing_definitions();
    AnnotationRows rows;
    // Room for the usual number of rows at once: a return row per function at most, a couple of
    // parameters each, a local per assignment at most.
    const std::size_t functions = definitions.positions_of(ps::StatementKind::FunctionDef).size();
    rows.returns.reserve(functions);
    rows.parameters.reserve(2 * functions);
    rows.locals.reserve(definitions.positions_of(ps::StatementKind::Assign).size() +
                        definitions.positions_of(ps::StatementKind::AugAssign).size());
    detail::indexed_function_rows(program.parsed.module(), program.line_locator(),
                                  program.parsed.source(), rows);
    std::vector<const ps::ClassDef*> classes;
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::ClassDef)) {
        classes.push_back(walk.nodes[position].statement().as<ps::ClassDef>());
    }
    variable_rows(program.parsed.module(), classes, program.line_locator(), program.parsed.source(),
                  rows);
    return rows;
}

}  // namespace tovra::facts::families::annotation
