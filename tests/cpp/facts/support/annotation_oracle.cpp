/*
 * Builds a module's annotation rows in stages. Two breadth-first walks come first, one for the
 * classes and one for the `global` and `nonlocal` statements. The names these declare are then
 * given to a visitor, which goes through the module body and collects parameter, return and local
 * rows. Last, the visitor's lists move into the result and the module and class rows are added to
 * it.
 */
#include "facts/support/annotation_oracle.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "facts/common/statement_order.hpp"
#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/support/annotation_oracle_visitor.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::oracles {

families::annotation::AnnotationRows reference_annotations(
    const platform::python_syntax::Module& module, const positions::LineIndex& lines,
    std::string_view source) {
    namespace ps = platform::python_syntax;
    std::vector<const ps::ClassDef*> classes;
    for (const ps::Statement* statement : common::statements_breadth_first(module)) {
        if (const auto* definition = statement->as<ps::ClassDef>()) {
            classes.push_back(definition);
        }
    }
    // The `global` and `nonlocal` declarations, from a walk of the module of its own.
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    // Both lists hold indexes into `walk`, in ascending order because the loop runs forward, and
    // mean nothing without that walk.
    std::vector<std::uint32_t> globals;
    std::vector<std::uint32_t> nonlocals;
    for (std::uint32_t position = 0; position < walk.keys.size(); ++position) {
        if (walk.keys[position] == syntax::walk_key::of(ps::StatementKind::Global)) {
            globals.push_back(position);
        } else if (walk.keys[position] == syntax::walk_key::of(ps::StatementKind::Nonlocal)) {
            nonlocals.push_back(position);
        }
    }
    const detail::DeclaredNames declared(walk, globals, nonlocals);
    // The visitor keeps references to `lines` and `declared`, so both must outlive it.
    AnnotationVisitor visitor(lines, source, declared);
    // Each call finishes all the work below its statement before returning, so rows gather in the
    // order of the module body.
    for (const ps::Statement* statement : module.body) {
        visitor.visit(syntax::ShapeNode(*statement));
    }
    // The fields are filled by position, so this order must match the struct. The two empty lists
    // are left for module_and_class_rows.
    families::annotation::AnnotationRows rows{std::move(visitor.parameters),
                                              std::move(visitor.returns),
                                              std::move(visitor.locals),
                                              {},
                                              {}};
    // The module variables and class attributes are built as the family builds them.
    detail::module_and_class_rows(module, classes, declared, positions::LineLocator(lines), source,
                                  rows);
    return rows;
}

}  // namespace tovra::facts::oracles
