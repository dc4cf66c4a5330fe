#include "facts/families/contract/extract_contract.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/contract/detail/category.hpp"
#include "facts/program/program_handle.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::contract {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct PlacedFunction {
    std::size_t node;  // its position in the walk
    positions::LinePosition start;
};

// Every definition of the module (plain ones, then `async` ones, each breadth first), sorted
// stably by where each starts, line first.
std::vector<PlacedFunction> ordered_functions(const syntax::NodesWithParents& walk,
                                              const std::vector<std::size_t>& positions,
                                              const positions::LineIndex& lines,
                                              std::string_view source) {
    std::vector<PlacedFunction> functions;
    functions.reserve(positions.size());
    for (const std::size_t position : positions) {
        functions.push_back({position, syntax::start_of(walk.nodes[position], lines, source)});
    }
    std::ranges::stable_sort(functions, [](const PlacedFunction& a, const PlacedFunction& b) {
        return std::pair(a.start.line, a.start.column) < std::pair(b.start.line, b.start.column);
    });
    return functions;
}

// What a function's body does: where its first value-returning `return` starts (a byte offset)
// and whether it yields.
struct BodyFacts {
    std::uint32_t value_return = kNone;
    bool yields = false;
};

// The nodes below which a body's facts are not looked for: nested definitions, classes and
// lambdas, and the value of a `return` or the operand of a `yield`.
bool stops_search(const ShapeNode& node) noexcept {
    if (node.kind() == ShapeKind::statement) {
        const ps::Statement& statement = node.statement();
        return statement.is<ps::FunctionDef>() || statement.is<ps::ClassDef>() ||
               statement.is<ps::Return>();
    }
    if (node.kind() == ShapeKind::expression) {
        const ps::Expression& expression = node.expression();
        return expression.is<ps::Lambda>() || expression.is<ps::Yield>() ||
               expression.is<ps::YieldFrom>();
    }
    return false;
}

// One pass over a walk (parents before children): each node knows the nearest node above it
// that stops the search, and whether it stands in the body of that node when it is a definition
// (its body statements are its only statement children). A `return` or `yield` found that way
// belongs to that definition.
std::vector<BodyFacts> body_facts(const syntax::NodesWithParents& walk,
                                  const std::vector<std::uint32_t>& row_of, std::size_t row_count) {
    std::vector<BodyFacts> facts(row_count);
    const std::size_t count = walk.nodes.size();
    std::vector<std::uint32_t> scope(count, kNone);
    // A byte per node: read and written once per node, a byte costs less than a bit.
    std::vector<std::uint8_t> in_body(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t parent = walk.parents[i];
        if (parent == syntax::NodesWithParents::kNoParent) {
            continue;
        }
        const ShapeNode& node = walk.nodes[i];
        if (stops_search(walk.nodes[parent])) {
            scope[i] = parent;
            in_body[i] = row_of[parent] != kNone && node.kind() == ShapeKind::statement ? 1 : 0;
        } else {
            scope[i] = scope[parent];
            in_body[i] = in_body[parent];
        }
        if (!in_body[i]) {
            continue;
        }
        BodyFacts& body = facts[row_of[scope[i]]];
        if (node.kind() == ShapeKind::statement) {
            const auto* found = node.statement().as<ps::Return>();
            if (found != nullptr && found->value != nullptr &&
                !found->value->is<ps::NoneLiteral>()) {
                body.value_return = std::min(body.value_return, found->range.start);
            }
        } else if (node.kind() == ShapeKind::expression) {
            body.yields = body.yields || node.expression().is<ps::Yield>() ||
                          node.expression().is<ps::YieldFrom>();
        }
    }
    return facts;
}

// Whether the definition at `position` of the walk yields, from the nodes below it alone. Only
// definitions whose text holds the keyword are looked at.
bool yields(const syntax::NodesWithParents& walk, std::uint32_t position) {
    const syntax::NodesWithParents below = syntax::breadth_first_below(walk, position);
    std::vector<std::uint32_t> row_of(below.nodes.size(), kNone);
    row_of[0] = 0;
    return body_facts(below, row_of, 1).front().yields;
}

// Where the keyword `yield` may stand: every offset of the word in the source, ascending.
std::vector<std::uint32_t> yield_offsets(std::string_view source) {
    constexpr std::string_view kWord = "yield";
    std::vector<std::uint32_t> offsets;
    for (std::size_t at = source.find(kWord); at != std::string_view::npos;
         at = source.find(kWord, at + kWord.size())) {
        offsets.push_back(static_cast<std::uint32_t>(at));
    }
    return offsets;
}

bool holds_offset(const std::vector<std::uint32_t>& offsets, ps::ByteRange range) {
    const auto found = std::lower_bound(offsets.begin(), offsets.end(), range.start);
    return found != offsets.end() && *found < range.end;
}

// The first value-returning `return` of each definition (the table of definitions lists the
// returns): a statement below a definition stands in its body, and the nearest definition or
// class above a `return` owns it. The first in the source is the one that starts first.
void value_returns(const syntax::NodesWithParents& walk,
                   const common::EnclosingDefinitions& definitions,
                   const std::vector<PlacedFunction>& functions, std::vector<BodyFacts>& facts) {
    // The row of each definition, by its position in the walk.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rows;
    rows.reserve(functions.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        rows.emplace_back(static_cast<std::uint32_t>(functions[row].node),
                          static_cast<std::uint32_t>(row));
    }
    std::sort(rows.begin(), rows.end());
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::Return)) {
        const auto* found = walk.nodes[position].statement().as<ps::Return>();
        if (found->value == nullptr || found->value->is<ps::NoneLiteral>()) {
            continue;
        }
        std::uint32_t above = walk.parents[position];
        while (above != syntax::NodesWithParents::kNoParent) {
            const ShapeNode& owner = walk.nodes[above];
            if (owner.kind() == ShapeKind::statement &&
                (owner.statement().is<ps::FunctionDef>() || owner.statement().is<ps::ClassDef>())) {
                break;
            }
            above = walk.parents[above];
        }
        if (above == syntax::NodesWithParents::kNoParent ||
            walk.nodes[above].statement().is<ps::ClassDef>()) {
            continue;
        }
        const auto row = std::lower_bound(rows.begin(), rows.end(), std::pair(above, 0U));
        BodyFacts& body = facts[row->second];
        body.value_return = std::min(body.value_return, found->range.start);
    }
}

FunctionContractRows contract_rows(const syntax::NodesWithParents& walk,
                                   const common::EnclosingDefinitions& definitions,
                                   const positions::LineIndex& lines, std::string_view source,
                                   std::uint8_t major, std::uint8_t minor) {
    const std::vector<PlacedFunction> functions =
        ordered_functions(walk, definitions.function_positions(), lines, source);
    if (functions.empty()) {
        return {};
    }
    std::vector<BodyFacts> bodies(functions.size());
    value_returns(walk, definitions, functions, bodies);
    const std::vector<std::uint32_t> yield_words = yield_offsets(source);
    FunctionContractRows rows;
    rows.reserve(functions.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        const PlacedFunction& placed = functions[row];
        const ps::FunctionDef& function =
            *walk.nodes[placed.node].statement().as<ps::FunctionDef>();
        detail::AnnotationCategory annotation =
            detail::annotation_category(function.returns, major, minor);
        std::optional<positions::LinePosition> value_return;
        if (bodies[row].value_return != kNone) {
            value_return = lines.locate(bodies[row].value_return);
        }
        rows.push_back({
            .name = std::string(function.name),
            .category = annotation.category,
            .annotation_text = std::move(annotation.text),
            .value_return = value_return,
            .line = placed.start.line,
            .column = placed.start.column,
            .yields = holds_offset(yield_words, function.range) &&
                      yields(walk, static_cast<std::uint32_t>(placed.node)),
        });
    }
    return rows;
}

}  // namespace

FunctionContractRows function_contract_rows(const ps::Module& module,
                                            const positions::LineIndex& lines,
                                            std::string_view source, std::uint8_t major,
                                            std::uint8_t minor) {
    const syntax::NodesWithParents walk = syntax::breadth_first_with_parents(module);
    const common::EnclosingDefinitions definitions(walk, lines, source);
    return contract_rows(walk, definitions, lines, source, major, minor);
}

FunctionContractRows function_contract_rows(const program::ProgramData& program) {
    return contract_rows(program.module_nodes(), *program.enclosing_definitions(), program.lines,
                         program.parsed.source(), program.major, program.minor);
}

}  // namespace tovra::facts::families::contract
