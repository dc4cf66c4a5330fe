/*
 * Produces the annotation rows of a parsed program. It takes the positions of definitions and
 * assignments from the program's index, builds the table of `global` and `nonlocal` names, and
 * hands that table to two passes: one over functions, one over module and class bodies. The passes
 * append to different vectors of the same result, but both need the table finished first.
 */
#include "facts/families/annotation/extract_annotation.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/detail/indexed.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/program/parsed_program.hpp"

namespace tovra::facts::families::annotation {
namespace ps = platform::python_syntax;

AnnotationRows extract_annotations(const program::ParsedProgram& program) {
    const syntax::NodesWithParents& walk = program.module_nodes();
    const common::EnclosingDefinitions& definitions = *program.enclosing_definitions();
    AnnotationRows rows;
    // Room for the usual number of rows at once: a return row per function at most, a couple of
    // parameters each, a local per assignment at most.
    const std::size_t functions = definitions.positions_of(ps::StatementKind::FunctionDef).size();
    // Reserving sets capacity, not a limit: a module with more rows than foreseen just makes the
    // vectors grow.
    rows.returns.reserve(functions);
    rows.parameters.reserve(2 * functions);
    // Annotated assignments are not counted, since they declare a name but add no local row.
    rows.locals.reserve(definitions.positions_of(ps::StatementKind::Assign).size() +
                        definitions.positions_of(ps::StatementKind::AugAssign).size());
    const detail::DeclaredNames declared(walk, definitions.positions_of(ps::StatementKind::Global),
                                         definitions.positions_of(ps::StatementKind::Nonlocal));
    detail::indexed_function_rows(program.parsed.module(), program.line_locator(),
                                  program.parsed.source(), declared, rows);
    std::vector<const ps::ClassDef*> classes;
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::ClassDef)) {
        // The order of `classes` decides the order of the class attribute rows, as the pass below
        // goes through it from front to back.
        classes.push_back(walk.nodes[position].statement().as<ps::ClassDef>());
    }
    detail::module_and_class_rows(program.parsed.module(), classes, declared,
                                  program.line_locator(), program.parsed.source(), rows);
    return rows;
}

}  // namespace tovra::facts::families::annotation
