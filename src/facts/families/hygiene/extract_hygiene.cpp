#include "facts/families/hygiene/extract_hygiene.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/hygiene/detail/collector.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::hygiene {
namespace {

namespace ps = platform::python_syntax;
using Body = ps::NodeList<ps::Statement>;

// The bodies that may open with a docstring, in the order their rows take.
struct DocumentedBodies {
    std::vector<Body> functions;
    std::vector<Body> async_functions;
    std::vector<Body> classes;

    void add(const syntax::ShapeNode& node) {
        if (node.kind() != syntax::ShapeKind::statement) {
            return;
        }
        if (const auto* function = node.statement().as<ps::FunctionDef>()) {
            (function->is_async ? async_functions : functions).push_back(function->body);
        } else if (const auto* definition = node.statement().as<ps::ClassDef>()) {
            classes.push_back(definition->body);
        }
    }
};

const ps::Compare* compare_of(const syntax::ShapeNode& node) {
    return node.kind() == syntax::ShapeKind::expression ? node.expression().as<ps::Compare>()
                                                        : nullptr;
}

// The statements of the module (their positions in the walk, in walk order) with the `except`
// clauses of each `try`, then the comparisons the table of definitions lists; the docstrings and
// comparisons met are looked at afterwards, in the order of their lists. The clauses of a `try`
// come in the walk in the order of their statements, as children do.
HygieneRows hygiene_rows(const ps::Module& module, const syntax::NodesWithParents& walk,
                         const common::EnclosingDefinitions& definitions,
                         const positions::LineIndex& lines, std::string_view source) {
    const std::vector<std::uint32_t>& statements = definitions.statement_positions();
    detail::HygieneCollector collector(lines, source);
    DocumentedBodies bodies;
    for (const std::uint32_t position : statements) {
        const syntax::ShapeNode& node = walk.nodes[position];
        bodies.add(node);
        collector.collect_statement_shape(node);
        if (node.kind() != syntax::ShapeKind::statement) {
            continue;
        }
        if (const auto* attempt = node.statement().as<ps::Try>()) {
            for (const ps::ExceptHandler* handler : attempt->handlers) {
                collector.collect_statement_shape(syntax::ShapeNode(*handler));
            }
        }
    }
    std::vector<const ps::Compare*> comparisons;
    for (const std::uint32_t position : definitions.positions_of(ps::ExpressionKind::Compare)) {
        comparisons.push_back(compare_of(walk.nodes[position]));
    }
    collector.collect_docstring(module.body);
    for (const auto* group : {&bodies.functions, &bodies.async_functions, &bodies.classes}) {
        for (const Body body : *group) {
            collector.collect_docstring(body);
        }
    }
    collector.collect_decisions(comparisons, true);
    collector.collect_decisions(comparisons, false);
    return std::move(collector.rows);
}

}  // namespace

HygieneRows extract_hygiene(const ps::Module& module, const positions::LineIndex& lines,
                            std::string_view source) {
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    const common::EnclosingDefinitions definitions(walk, lines, source);
    return hygiene_rows(module, walk, definitions, lines, source);
}

HygieneRows extract_hygiene(const program::ProgramData& program) {
    return hygiene_rows(program.parsed.module(), program.module_nodes(),
                        *program.enclosing_definitions(), program.lines, program.parsed.source());
}

}  // namespace tovra::facts::families::hygiene
