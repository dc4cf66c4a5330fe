#include "facts/families/function/extract_function.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/function_lookups.hpp"
#include "facts/common/numbered_texts.hpp"
#include "facts/common/qualified_reference.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::function {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeNode;

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::uint32_t saturated(std::size_t count) noexcept {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// Dotted callee names (`os.path.join`) as small numbers: equal names have equal numbers. Only
// chains of attributes over a name have a number. A chain written without spaces, comments or
// line breaks is its own text in the source and is looked up as it stands; any other is written
// out first.
class CalleeIds {
  public:
    explicit CalleeIds(std::string_view source) : source_(source) {}

    void reserve(std::size_t count) { ids_.reserve(count); }

    std::optional<std::uint32_t> id(const ps::Expression& callee) {
        const ps::Expression* at = &callee;
        std::string_view right;  // the piece after the one looked at
        bool joined = true;      // the pieces so far stand in the source, a dot between each two
        std::size_t length = 0;
        while (const auto* attribute = at->as<ps::Attribute>()) {
            joined = joined && stands_before(attribute->attr, right);
            right = attribute->attr;
            length += right.size() + 1;
            at = attribute->value;
        }
        const auto* name = at->as<ps::Name>();
        if (name == nullptr) {
            return std::nullopt;
        }
        length += name->id.size();
        if (joined && stands_before(name->id, right)) {
            return ids_.id(0, std::string_view(name->id.data(), length));
        }
        return ids_.id(0, written(callee, name->id, length));
    }
    std::size_t size() const noexcept { return ids_.size(); }

  private:
    bool stands_before(std::string_view piece, std::string_view right) const noexcept {
        return common::stands_before(source_, piece, right);
    }

    // The dotted name of a chain over `name`, `length` bytes, written out in texts_.
    std::string_view written(const ps::Expression& callee, std::string_view name,
                             std::size_t length) {
        char* text = static_cast<char*>(texts_.allocate(length, 1));
        std::size_t end = length;
        for (const ps::Expression* at = &callee; const auto* attribute = at->as<ps::Attribute>();
             at = attribute->value) {
            end -= attribute->attr.size();
            std::memcpy(text + end, attribute->attr.data(), attribute->attr.size());
            text[--end] = '.';
        }
        std::memcpy(text, name.data(), name.size());
        return {text, length};
    }

    std::string_view source_;
    common::NumberedTexts ids_;
    common::ReferenceTexts texts_;
};

// (row, name) pairs, and for each row the number of distinct names among its pairs: the pairs
// are grouped by row (a counting sort), then each name is marked with the last row that
// counted it.
class NamesPerRow {
  public:
    void add(std::uint32_t row, std::uint32_t name) { pairs_.emplace_back(row, name); }
    void reserve(std::size_t count) { pairs_.reserve(count); }

    std::vector<std::size_t> distinct_counts(std::size_t row_count, std::size_t name_count) const {
        std::vector<std::size_t> start(row_count + 1, 0);
        for (const auto& [row, name] : pairs_) {
            ++start[row + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<std::uint32_t> grouped(pairs_.size());
        std::vector<std::size_t> next(start.begin(), start.end() - 1);
        for (const auto& [row, name] : pairs_) {
            grouped[next[row]++] = name;
        }
        std::vector<std::size_t> counts(row_count, 0);
        std::vector<std::uint32_t> marks(name_count, kNone);
        for (std::size_t row = 0; row < row_count; ++row) {
            for (std::size_t k = start[row]; k < start[row + 1]; ++k) {
                if (marks[grouped[k]] != row) {
                    marks[grouped[k]] = static_cast<std::uint32_t>(row);
                    ++counts[row];
                }
            }
        }
        return counts;
    }

  private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
};

// The nodes that count (statements, `elif` clauses and calls, as the module's table of
// definitions lists them) each give their contribution to the rows of every definition around
// them, found through the nearest one of each; the other nodes are never visited.
class MetricPass {
  public:
    MetricPass(const syntax::NodesWithParents& walk, const common::EnclosingDefinitions& owners,
               const positions::LineLocator& lines, std::string_view source)
        : walk_(walk),
          owners_(owners),
          functions_(owners.function_positions()),
          lines_(lines),
          source_(source),
          statements_(functions_.size(), 0),
          call_ids_(source) {}

    FunctionMetricRows run() {
        if (functions_.empty()) {
            return {};
        }
        const std::size_t calls = owners_.call_positions().size();
        // Libraries call about one distinct callee for every three or four calls, and bind one
        // distinct local name for every two or three assignments: room for that many, the table
        // of numbers growing in the rare module that needs more.
        call_ids_.reserve(calls / 3);
        calls_.reserve(calls);
        local_ids_.reserve((owners_.positions_of(ps::StatementKind::Assign).size() +
                            owners_.positions_of(ps::StatementKind::AnnAssign).size()) /
                           2);
        outer_.resize(functions_.size());
        for (std::size_t row = 0; row < functions_.size(); ++row) {
            outer_[row] = nearest_row(static_cast<std::uint32_t>(functions_[row]));
        }
        for (const std::uint32_t position : owners_.statement_positions()) {
            if (const std::uint32_t nearest = nearest_row(position); nearest != kNone) {
                tally_statement(position, nearest);
            }
        }
        for (const std::uint32_t position : owners_.call_positions()) {
            if (const std::uint32_t nearest = nearest_row(position); nearest != kNone) {
                tally_call(position, nearest);
            }
        }
        add_nested_statements();
        return {rows(), module_level_indexes()};
    }

  private:
    // The row of the nearest definition above the node at `position`, or kNone.
    std::uint32_t nearest_row(std::uint32_t position) const noexcept {
        const std::uint32_t row = owners_.nearest_function_row(position);
        return row == common::EnclosingDefinitions::kNoFunction ? kNone : row;
    }

    std::uint32_t outer_row(std::uint32_t row) const { return outer_[row]; }

    // A statement (or `elif` clause) counts for its nearest definition here, and for the ones
    // around that through add_nested_statements(); the bare names an assignment binds count
    // for every definition around it.
    void tally_statement(std::uint32_t position, std::uint32_t nearest) {
        ++statements_[nearest];
        const std::uint8_t key = walk_.keys[position];
        if (key == syntax::walk_key::of(ps::StatementKind::Assign)) {
            for (const ps::Expression* target :
                 walk_.nodes[position].statement().as<ps::Assign>()->targets) {
                if (const auto* name = target->as<ps::Name>()) {
                    add_local(nearest, local_ids_.id(0, name->id));
                }
            }
        } else if (key == syntax::walk_key::of(ps::StatementKind::AnnAssign)) {
            const auto* annotated = walk_.nodes[position].statement().as<ps::AnnAssign>();
            if (const auto* name = annotated->target->as<ps::Name>()) {
                add_local(nearest, local_ids_.id(0, name->id));
            }
        }
    }

    void add_local(std::uint32_t nearest, std::uint32_t local) {
        for (std::uint32_t row = nearest; row != kNone; row = outer_row(row)) {
            locals_.add(row, local);
        }
    }

    // A call of a dotted name counts its callee for every definition around it.
    void tally_call(std::uint32_t position, std::uint32_t nearest) {
        const auto* call = walk_.nodes[position].expression().as<ps::Call>();
        if (const std::optional<std::uint32_t> callee = call_ids_.id(*call->func)) {
            for (std::uint32_t row = nearest; row != kNone; row = outer_row(row)) {
                calls_.add(row, *callee);
            }
        }
    }

    // Each definition's statements counted into those of the definitions around it, inner
    // ones first: an inner definition stands after the outer ones in the walk.
    void add_nested_statements() {
        std::vector<std::uint32_t> order(functions_.size());
        std::iota(order.begin(), order.end(), 0U);
        std::sort(order.begin(), order.end(), [this](std::uint32_t left, std::uint32_t right) {
            return functions_[left] > functions_[right];
        });
        for (const std::uint32_t row : order) {
            if (outer_[row] != kNone) {
                statements_[outer_[row]] += statements_[row];
            }
        }
    }

    std::vector<FunctionMetricRow> rows() const {
        const auto calls = calls_.distinct_counts(functions_.size(), call_ids_.size());
        const auto locals = locals_.distinct_counts(functions_.size(), local_ids_.size());
        std::vector<FunctionMetricRow> rows;
        rows.reserve(functions_.size());
        for (std::size_t row = 0; row < functions_.size(); ++row) {
            const ShapeNode& node = walk_.nodes[functions_[row]];
            const ps::FunctionDef& function = *node.statement().as<ps::FunctionDef>();
            const positions::LinePosition start = syntax::start_of(node, lines_, source_);
            rows.push_back({
                .name = std::string(function.name),
                .line = start.line,
                .column = start.column,
                .statement_count = saturated(statements_[row]),
                .distinct_call_count = saturated(calls[row]),
                .local_count = saturated(locals[row]),
                .argument_count = distinct_argument_count(*function.parameters),
                .positional_argument_count = positional_argument_count(*function.parameters),
                .is_dunder = common::is_dunder_name(function.name),
            });
        }
        return rows;
    }

    // The children of the module node are the statements of its body, in order: the rows of
    // those that are definitions, in walk order.
    std::vector<std::size_t> module_level_indexes() const {
        std::vector<std::size_t> indexes;
        for (std::size_t row = 0; row < functions_.size(); ++row) {
            if (walk_.parents[functions_[row]] == 0) {
                indexes.push_back(row);
            }
        }
        std::sort(indexes.begin(), indexes.end(), [this](std::size_t left, std::size_t right) {
            return functions_[left] < functions_[right];
        });
        return indexes;
    }

    // The number of distinct parameter names, "self" and "cls" left out.
    std::uint32_t distinct_argument_count(const ps::Parameters& parameters) const {
        names_.clear();
        common::for_each_parameter(parameters, [this](const ps::Parameter& parameter) {
            if (!common::is_receiver_name(parameter.name)) {
                names_.push_back(parameter.name);
            }
        });
        std::sort(names_.begin(), names_.end());
        return saturated(
            static_cast<std::size_t>(std::unique(names_.begin(), names_.end()) - names_.begin()));
    }

    static std::uint32_t positional_argument_count(const ps::Parameters& parameters) {
        std::size_t count = 0;
        for (const auto list : {parameters.posonly, parameters.args}) {
            count += static_cast<std::size_t>(std::ranges::count_if(
                list, [](const ps::Parameter* p) { return !common::is_receiver_name(p->name); }));
        }
        return saturated(count);
    }

    const syntax::NodesWithParents& walk_;
    const common::EnclosingDefinitions& owners_;
    const std::vector<std::size_t>& functions_;
    const positions::LineLocator& lines_;
    std::string_view source_;
    std::vector<std::uint32_t> outer_;  // per row, the row of the next definition out
    std::vector<std::size_t> statements_;
    NamesPerRow calls_;
    NamesPerRow locals_;
    CalleeIds call_ids_;
    common::NumberedTexts local_ids_;              // names in group 0
    mutable std::vector<std::string_view> names_;  // the parameter names of one row
};

}  // namespace

FunctionMetricRows function_metric_rows(const program::ParsedProgram& program) {
    return MetricPass(program.module_nodes(), *program.enclosing_definitions(),
                      program.line_locator(), program.parsed.source())
        .run();
}

}  // namespace tovra::facts::families::function
