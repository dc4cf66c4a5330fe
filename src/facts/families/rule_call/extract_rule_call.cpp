/*
 * Produces a row for each call of a module and an edge for each function around it. rule_call_rows
 * goes through the call positions of the table of definitions, has fill_named_call_row complete a
 * row, then adds edges that point at that row's callee. The result keeps the table and the texts
 * alive for its rows, but string literal arguments remain views of the source passed in.
 */
#include "facts/families/rule_call/extract_rule_call.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/rule_call/detail/literal_arguments.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::rule_call {
namespace {

namespace ps = platform::python_syntax;
using syntax::NodesWithParents;
using syntax::ShapeKind;
using syntax::ShapeNode;

// Null for a statement or for an expression that is not a call.
const ps::Call* call_of(const ShapeNode& node) noexcept {
    return node.kind() == ShapeKind::expression ? node.expression().as<ps::Call>() : nullptr;
}

// Whether the node is the whole of an expression statement.
bool is_discarded(const NodesWithParents& walk, std::uint32_t position) noexcept {
    // A root has the kNoParent marker, which must not be used as an index. In the statement
    // `f(g())` only the call of `f` is discarded; in `await f()` the parent is the await
    // expression, so the call is not.
    const std::uint32_t parent = walk.parents[position];
    if (parent == NodesWithParents::kNoParent) {
        return false;
    }
    const ShapeNode& owner = walk.nodes[parent];
    return owner.kind() == ShapeKind::statement && owner.statement().is<ps::ExpressionStatement>();
}

// In `super().run()` the inner call matches; the outer one does not, as its callee is an
// attribute.
bool calls_super(const ps::Call& call) noexcept {
    const auto* name = call.func->as<ps::Name>();
    return name != nullptr && name->id == "super";
}

// Fills a new row in place (rows are large).
void fill_named_call_row(RuleNamedCallRow& row, const ps::Call& call, std::uint32_t position,
                         const NodesWithParents& walk, const common::EnclosingDefinitions& owners,
                         const positions::LineLocator& lines, std::string_view source,
                         common::ReferenceTexts& texts) {
    // The offset is capped at the source size before it is located.
    const positions::LinePosition start =
        lines.locate(std::min<std::uint64_t>(call.range.start, source.size()));
    row.line = start.line;
    row.column = start.column;
    common::describe_reference(*call.func, texts, source, row.callee);
    // Has to follow describe_reference, which fills the callee this name is read from.
    row.callee_name = row.callee.dotted_name;
    const auto around = owners.surroundings(position);
    row.enclosing_classes = around.classes;
    row.enclosing_functions = around.functions;
    row.nearest_class = around.nearest_class;
    row.nearest_function = around.nearest_function;
    row.in_loop = around.in_loop;
    row.literal_arguments = detail::literal_arguments(call, source, texts);
    row.discarded = is_discarded(walk, position);
    row.calls_super = calls_super(call);
}

RuleCallRows rule_call_rows(const NodesWithParents& walk,
                            std::shared_ptr<const common::EnclosingDefinitions> definitions,
                            const positions::LineLocator& lines, std::string_view source) {
    // Bound before the shared pointer is moved into rows; the table itself stays where it is, so
    // the reference remains good.
    const common::EnclosingDefinitions& owners = *definitions;
    RuleCallRows rows;
    rows.definitions = std::move(definitions);
    auto& calls = rows.first;
    auto& edges = rows.second;
    // The edges refer to the calls' rows: room for every call first, so that no row moves. The
    // edges' list grows as it needs (about two edges a call in libraries).
    const std::span<const std::uint32_t> positions = owners.call_positions();
    calls.reserve(positions.size());
    edges.reserve(2 * positions.size());
    for (const std::uint32_t position : positions) {
        // Dereferenced untested: each position listed by call_positions has to be that of a call.
        const ps::Call& call = *call_of(walk.nodes[position]);
        RuleNamedCallRow& named = calls.emplace_back();
        fill_named_call_row(named, call, position, walk, owners, lines, source, *rows.texts);
        // Edges keep this address. It survives returning rows, because moving a vector hands over
        // its buffer without relocating the elements.
        const common::RowRef<QualifiedReferenceRow> callee(&named.callee);
        // A call in `inner`, itself defined in `outer`, adds two edges, `inner` first; a call
        // outside any function adds none.
        owners.for_each_enclosing_function(
            position, [&](DefinitionRef caller, DefinitionRef owner) {
                edges.push_back({named.line, named.column, caller, owner, callee, named.in_loop});
            });
    }
    return rows;
}

}  // namespace

RuleCallRows extract_rule_calls(const program::ParsedProgram& program) {
    return rule_call_rows(program.module_nodes(), program.enclosing_definitions(),
                          program.line_locator(), program.parsed.source());
}

}  // namespace tovra::facts::families::rule_call
