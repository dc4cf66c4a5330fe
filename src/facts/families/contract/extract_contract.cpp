#include "facts/families/contract/extract_contract.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/families/contract/detail/category.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::contract {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

struct PlacedFunction {
    std::size_t node;     // its position in the walk
    std::uint32_t place;  // its place in function_positions()
    positions::LinePosition start;
};

// Sorts keys that come in a few ascending runs: those of one depth of the walk stand in source
// order already. Each run is merged into the ones before it; past a few runs, a plain sort.
void sort_runs(std::vector<std::uint64_t>& keys) {
    constexpr std::size_t kMergedRuns = 16;
    std::vector<std::uint64_t> merged;
    std::size_t merges = 0;
    std::size_t sorted = 1;  // keys[0, sorted) ascend
    while (sorted < keys.size()) {
        std::size_t end = sorted + 1;
        while (end < keys.size() && keys[end - 1] <= keys[end]) {
            ++end;
        }
        if (keys[sorted - 1] > keys[sorted]) {
            if (++merges > kMergedRuns) {
                std::sort(keys.begin(), keys.end());
                return;
            }
            merged.resize(end);
            std::merge(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(sorted),
                       keys.begin() + static_cast<std::ptrdiff_t>(sorted),
                       keys.begin() + static_cast<std::ptrdiff_t>(end), merged.begin());
            std::copy(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(end),
                      keys.begin());
        }
        sorted = end;
    }
}

// Every definition of the module (plain ones, then `async` ones, each breadth first), sorted by
// where each starts (where the table of definitions has each start). Two definitions never start
// at one place, so the `def` (or `async`) keyword's offset orders them as their line and column
// do; the sort runs over that offset and the definition's place packed in one number.
std::vector<PlacedFunction> ordered_functions(const syntax::NodesWithParents& walk,
                                              const common::EnclosingDefinitions& definitions) {
    const std::vector<std::size_t>& positions = definitions.function_positions();
    std::vector<std::uint64_t> keys(positions.size());
    for (std::size_t place = 0; place < positions.size(); ++place) {
        const ps::FunctionDef& function =
            *walk.nodes[positions[place]].statement().as<ps::FunctionDef>();
        keys[place] = (static_cast<std::uint64_t>(function.keyword_start) << 32) | place;
    }
    sort_runs(keys);
    std::vector<PlacedFunction> functions;
    functions.reserve(positions.size());
    for (const std::uint64_t key : keys) {
        const auto place = static_cast<std::uint32_t>(key);
        const std::size_t position = positions[place];
        const common::DefinitionIdentityRow& identity =
            definitions.definition_at(static_cast<std::uint32_t>(position));
        functions.push_back({position, place, {identity.line, identity.column}});
    }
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

// The row of the function whose body holds the node at `position`, the row of each function
// being `row_of[its place in function_positions()]`.
std::uint32_t owner_row(const common::EnclosingDefinitions& definitions,
                        const std::vector<std::uint32_t>& row_of, std::uint32_t position) {
    const std::uint32_t function = definitions.nearest_function_row(position);
    return function == common::EnclosingDefinitions::kNoFunction ? kNone : row_of[function];
}

// The first value-returning `return` of each definition (the table of definitions lists the
// returns): the nearest definition or class around a `return` owns it (a statement below a
// definition stands in its body). The first in the source is the one that starts first.
void value_returns(const syntax::NodesWithParents& walk,
                   const common::EnclosingDefinitions& definitions,
                   const std::vector<std::uint32_t>& row_of, std::vector<BodyFacts>& facts) {
    for (const std::uint32_t position : definitions.positions_of(ps::StatementKind::Return)) {
        const auto* found = walk.nodes[position].statement().as<ps::Return>();
        if (found->value == nullptr || found->value->is<ps::NoneLiteral>()) {
            continue;
        }
        const std::uint32_t row = owner_row(definitions, row_of, position);
        if (row == kNone) {
            continue;
        }
        // A class nearer than the function: the later of the two starts inside the other.
        if (const common::DefinitionRef owner = definitions.nearest_class(position)) {
            const common::DefinitionRef function = definitions.nearest_function(position);
            if (std::pair(owner->line, owner->column) >
                std::pair(function->line, function->column)) {
                continue;
            }
        }
        BodyFacts& body = facts[row];
        body.value_return = std::min(body.value_return, found->range.start);
    }
}

// Which definitions yield: the nearest node above a `yield` or `yield from` that stops the search
// is a definition, and the `yield` stands in its body (below one of its statement children).
void yielding(const syntax::NodesWithParents& walk, const common::EnclosingDefinitions& definitions,
              const std::vector<std::uint32_t>& row_of, std::vector<BodyFacts>& facts) {
    for (const ps::ExpressionKind kind :
         {ps::ExpressionKind::Yield, ps::ExpressionKind::YieldFrom}) {
        for (const std::uint32_t position : definitions.positions_of(kind)) {
            std::uint32_t child = position;
            std::uint32_t above = walk.parents[position];
            while (above != syntax::NodesWithParents::kNoParent &&
                   !stops_search(walk.nodes[above])) {
                child = above;
                above = walk.parents[above];
            }
            if (above == syntax::NodesWithParents::kNoParent ||
                walk.nodes[above].kind() != ShapeKind::statement ||
                !walk.nodes[above].statement().is<ps::FunctionDef>() ||
                walk.nodes[child].kind() != ShapeKind::statement) {
                continue;
            }
            facts[owner_row(definitions, row_of, child)].yields = true;
        }
    }
}

FunctionContractRows contract_rows(const syntax::NodesWithParents& walk,
                                   const common::EnclosingDefinitions& definitions,
                                   const positions::LineLocator& lines, std::uint8_t major,
                                   std::uint8_t minor) {
    const std::vector<PlacedFunction> functions = ordered_functions(walk, definitions);
    if (functions.empty()) {
        return {};
    }
    // The row of each function of function_positions().
    std::vector<std::uint32_t> row_of(functions.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        row_of[functions[row].place] = static_cast<std::uint32_t>(row);
    }
    std::vector<BodyFacts> bodies(functions.size());
    value_returns(walk, definitions, row_of, bodies);
    yielding(walk, definitions, row_of, bodies);
    FunctionContractRows rows;
    rows.reserve(functions.size());
    for (std::size_t row = 0; row < functions.size(); ++row) {
        const PlacedFunction& placed = functions[row];
        const ps::FunctionDef& function =
            *walk.nodes[placed.node].statement().as<ps::FunctionDef>();
        detail::AnnotationCategory annotation =
            detail::annotation_category(function.returns, major, minor);
        // Filled in place: the annotation's text is moved once.
        FunctionContractRow& made = rows.emplace_back();
        made.name = function.name;
        made.category = annotation.category;
        made.annotation_text = std::move(annotation.text);
        if (bodies[row].value_return != kNone) {
            made.value_return = lines.locate(bodies[row].value_return);
        }
        made.line = placed.start.line;
        made.column = placed.start.column;
        made.yields = bodies[row].yields;
    }
    return rows;
}

}  // namespace

FunctionContractRows function_contract_rows(const program::ParsedProgram& program) {
    return contract_rows(program.module_nodes(), *program.enclosing_definitions(),
                         program.line_locator(), program.major, program.minor);
}

}  // namespace tovra::facts::families::contract
