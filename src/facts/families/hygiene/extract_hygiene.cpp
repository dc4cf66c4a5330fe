#include "facts/families/hygiene/extract_hygiene.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/hygiene/detail/collector.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::hygiene {
namespace {

namespace ps = platform::python_syntax;
const ps::Compare* compare_of(const syntax::ShapeNode& node) {
    return node.kind() == syntax::ShapeKind::expression ? node.expression().as<ps::Compare>()
                                                        : nullptr;
}

// The asserts, raises and `try` statements of the module with the `except` clauses of each
// `try`, then the comparisons, from the lists by kind of the table of definitions (each in walk
// order); the docstrings and comparisons met are looked at afterwards, in the order of their
// lists. The clauses of a `try` come in the walk in the order of their statements, as children do.
HygieneRows hygiene_rows(const ps::Module& module, const syntax::NodesWithParents& walk,
                         const common::EnclosingDefinitions& definitions,
                         const positions::LineLocator& lines, std::string_view source) {
    detail::HygieneCollector collector(lines, source);
    for (const ps::StatementKind kind : {ps::StatementKind::Assert, ps::StatementKind::Raise}) {
        for (const std::uint32_t position : definitions.positions_of(kind)) {
            collector.collect_statement_shape(walk.nodes[position]);
        }
    }
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::Try)) {
        for (const ps::ExceptHandler* handler :
             walk.nodes[position].statement().as<ps::Try>()->handlers) {
            collector.collect_statement_shape(syntax::ShapeNode(*handler));
        }
    }
    std::vector<const ps::Compare*> comparisons;
    for (const std::uint32_t position : definitions.positions_of(ps::ExpressionKind::Compare)) {
        comparisons.push_back(compare_of(walk.nodes[position]));
    }
    // The bodies that may open with a docstring: the module's, then the functions' (plain ones,
    // then `async` ones), then the classes', each breadth first.
    collector.collect_docstring(module.body);
    for (const std::size_t position : definitions.function_positions()) {
        collector.collect_docstring(walk.nodes[position].statement().as<ps::FunctionDef>()->body);
    }
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::ClassDef)) {
        collector.collect_docstring(walk.nodes[position].statement().as<ps::ClassDef>()->body);
    }
    collector.collect_decisions(comparisons);
    return std::move(collector.rows);
}

}  // namespace

HygieneRows extract_hygiene(const program::ParsedProgram& program) {
    return hygiene_rows(program.parsed.module(), program.module_nodes(),
                        *program.enclosing_definitions(), program.line_locator(),
                        program.parsed.source());
}

}  // namespace tovra::facts::families::hygiene
