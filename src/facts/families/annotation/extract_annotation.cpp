#include "facts/families/annotation/extract_annotation.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/detail/indexed.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/families/annotation/detail/visitor.hpp"
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::families::annotation {
namespace {

namespace ps = platform::python_syntax;

// The module variables and class attributes; `classes` holds the classes of the module breadth
// first. `lines`: the line index, or the program's line locator.
template <class Lines>
void variable_rows(const ps::Module& module, const std::vector<const ps::ClassDef*>& classes,
                   const detail::DeclaredNames& declared, const Lines& lines,
                   std::string_view source, AnnotationRows& rows) {
    for (const ps::Statement* statement : module.body) {
        detail::variable_rows(*statement, detail::kModuleExemptNames, lines, source,
                              rows.module_variables);
    }
    std::vector<NamedLocationRow>& attributes = rows.class_attributes;
    for (const ps::ClassDef* definition : classes) {
        if (detail::is_enum_class(*definition)) {
            continue;
        }
        const std::size_t first = attributes.size();
        for (const ps::Statement* member : definition->body) {
            detail::variable_rows(*member, detail::kClassExemptNames, lines, source, attributes);
        }
        // A name the class declares `global` or `nonlocal` is no attribute of it.
        if (const auto names = declared.of(*definition); !names.empty()) {
            const auto kept =
                std::remove_if(attributes.begin() + static_cast<std::ptrdiff_t>(first),
                               attributes.end(), [names](const NamedLocationRow& row) {
                                   return detail::DeclaredNames::holds(names, row.name);
                               });
            attributes.erase(kept, attributes.end());
        }
    }
}

// The `global` and `nonlocal` declarations of a module walked for the purpose.
detail::DeclaredNames declarations_of(const syntax::NodesWithParents& walk) {
    std::vector<std::uint32_t> globals;
    std::vector<std::uint32_t> nonlocals;
    for (std::uint32_t position = 0; position < walk.keys.size(); ++position) {
        if (walk.keys[position] == syntax::walk_key::of(ps::StatementKind::Global)) {
            globals.push_back(position);
        } else if (walk.keys[position] == syntax::walk_key::of(ps::StatementKind::Nonlocal)) {
            nonlocals.push_back(position);
        }
    }
    return {walk, globals, nonlocals};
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
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    const detail::DeclaredNames declared = declarations_of(walk);
    detail::AnnotationVisitor visitor(lines, source, declared);
    for (const ps::Statement* statement : module.body) {
        visitor.visit(syntax::ShapeNode(*statement));
    }
    AnnotationRows rows{std::move(visitor.parameters),
                        std::move(visitor.returns),
                        std::move(visitor.locals),
                        {},
                        {}};
    variable_rows(module, classes, declared, lines, source, rows);
    return rows;
}

AnnotationRows extract_annotations(const program::ParsedProgram& program) {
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
    const detail::DeclaredNames declared(walk, definitions.positions_of(ps::StatementKind::Global),
                                         definitions.positions_of(ps::StatementKind::Nonlocal));
    detail::indexed_function_rows(program.parsed.module(), program.line_locator(),
                                  program.parsed.source(), declared, rows);
    std::vector<const ps::ClassDef*> classes;
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::ClassDef)) {
        classes.push_back(walk.nodes[position].statement().as<ps::ClassDef>());
    }
    variable_rows(program.parsed.module(), classes, declared, program.line_locator(),
                  program.parsed.source(), rows);
    return rows;
}

}  // namespace tovra::facts::families::annotation
