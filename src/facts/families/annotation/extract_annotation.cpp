#include "facts/families/annotation/extract_annotation.hpp"

#include <vector>

#include "facts/common/statement_order.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/families/annotation/detail/visitor.hpp"
#include "facts/program/program_handle.hpp"

namespace tovra::facts::families::annotation {
namespace {

namespace ps = platform::python_syntax;

// `classes` holds the classes of the module breadth first.
AnnotationRows annotation_rows(const ps::Module& module,
                               const std::vector<const ps::ClassDef*>& classes,
                               const positions::LineIndex& lines, std::string_view source) {
    detail::AnnotationVisitor visitor(lines, source);
    for (const ps::Statement* statement : module.body) {
        visitor.visit(syntax::ShapeNode(*statement));
    }
    AnnotationRows rows{std::move(visitor.parameters),
                        std::move(visitor.returns),
                        std::move(visitor.locals),
                        {},
                        {}};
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
    return rows;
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
    return annotation_rows(module, classes, lines, source);
}

AnnotationRows extract_annotations(const program::ProgramData& program) {
    std::vector<const ps::ClassDef*> classes;
    const syntax::NodesWithParents& walk = program.module_nodes();
    for (const std::uint32_t position : program.enclosing_definitions()->statement_positions()) {
        const syntax::ShapeNode& node = walk.nodes[position];
        if (node.kind() == syntax::ShapeKind::statement) {
            if (const auto* definition = node.statement().as<ps::ClassDef>()) {
                classes.push_back(definition);
            }
        }
    }
    return annotation_rows(program.parsed.module(), classes, program.lines,
                           program.parsed.source());
}

}  // namespace tovra::facts::families::annotation
