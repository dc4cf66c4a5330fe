#include "facts/families/test_function/extract_test_function.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "facts/bindings/binding_index.hpp"
#include "facts/common/conditional_nodes.hpp"
#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/module_source.hpp"
#include "facts/common/position_order.hpp"
#include "facts/families/test_function/detail/parametrize.hpp"
#include "facts/families/test_function/dimensions.hpp"
#include "facts/naming/names.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/spans.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::test_function {
namespace {

namespace python_syntax = platform::python_syntax;

// The annotation of the regular parameter `test_case` when it is a bare name.
std::optional<std::string> test_case_annotation(const python_syntax::Parameters& parameters) {
    for (const python_syntax::Parameter* parameter : parameters.args) {
        if (parameter->name != "test_case") {
            continue;
        }
        const auto* name = parameter->annotation == nullptr
                               ? nullptr
                               : parameter->annotation->as<python_syntax::Name>();
        return name == nullptr ? std::nullopt : std::optional<std::string>(name->id);
    }
    return std::nullopt;
}

// The regular parameters' names, in order.
std::vector<std::string_view> regular_argument_names(const python_syntax::Parameters& parameters) {
    std::vector<std::string_view> names;
    names.reserve(parameters.args.size());
    for (const python_syntax::Parameter* parameter : parameters.args) {
        names.push_back(parameter->name);
    }
    return names;
}

// Whether what a call calls, read through calls of calls, is an attribute named "parametrize":
// what most decorators show at once not to read as `pytest.mark.parametrize`.
bool calls_parametrize(const python_syntax::Call& call) {
    const python_syntax::Expression* callee = call.func;
    while (const auto* inner = callee->as<python_syntax::Call>()) {
        callee = inner->func;
    }
    const auto* attribute = callee->as<python_syntax::Attribute>();
    return attribute != nullptr && attribute->attr == "parametrize";
}

// The first decorator that calls what reads as `pytest.mark.parametrize`.
const python_syntax::Call* first_parametrize(const python_syntax::FunctionDef& function) {
    for (const python_syntax::Decorator* decorator : function.decorators) {
        const auto* call = decorator->expression->as<python_syntax::Call>();
        if (call != nullptr && calls_parametrize(*call) &&
            naming::decorator_name(*call) == "pytest.mark.parametrize") {
            return call;
        }
    }
    return nullptr;
}

// `test_case.expected_x`, `test_case.a.expected_x`: an attribute named "expected_..." (more
// than the prefix) over a chain of attributes that starts at the name `test_case`.
bool reads_expected(const python_syntax::Attribute& attribute) {
    constexpr std::string_view kPrefix = "expected_";
    if (attribute.attr.size() < kPrefix.size() || !naming::starts_with(attribute.attr, kPrefix)) {
        return false;
    }
    const python_syntax::Expression* at = attribute.value;
    while (const auto* inner = at->as<python_syntax::Attribute>()) {
        at = inner->value;
    }
    const auto* root = at->as<python_syntax::Name>();
    return root != nullptr && root->id == "test_case";
}

// The test functions of a module as rows, and what each function's body holds: the expected
// values of `test_case` it reads and its conditionals, found among the nodes of those kinds that
// the table of definitions lists (a node stands in a function's body when it lies below the
// function and starts where its body does or later: decorators, defaults and annotations come
// before the body).
class TestFunctionScan {
  public:
    TestFunctionScan(const syntax::NodesWithParents& walk,
                     const common::EnclosingDefinitions& definitions,
                     const common::ModuleSource& located)
        : walk_(walk), definitions_(definitions), located_(located) {
        const std::vector<std::size_t>& functions = definitions.function_positions();
        test_rows_.assign(functions.size(), kNoRow);
        outer_.resize(functions.size());
        std::size_t tests = 0;
        for (const std::size_t position : functions) {
            tests += is_test_function_name(
                walk.nodes[position].statement().as<python_syntax::FunctionDef>()->name);
        }
        rows_.reserve(tests);
        body_starts_.reserve(tests);
        // Plain definitions, then `async` ones, each in the order of the breadth-first walk.
        for (std::size_t at = 0; at < functions.size(); ++at) {
            const auto position = static_cast<std::uint32_t>(functions[at]);
            outer_[at] = definitions.nearest_function_row(position);
            const auto& function =
                *walk.nodes[position].statement().as<python_syntax::FunctionDef>();
            if (is_test_function_name(function.name)) {
                test_rows_[at] = static_cast<std::uint32_t>(rows_.size());
                body_starts_.push_back(function.body.empty() ? UINT32_MAX
                                                             : function.body.front()->range.start);
                fill_test_function_row(rows_.emplace_back(), function);
            }
        }
    }

    TestFunctionRows rows() && {
        if (rows_.empty()) {
            return std::move(rows_);
        }
        mark_expected_reads();
        add_conditionals();
        return std::move(rows_);
    }

  private:
    static constexpr std::uint32_t kNoRow = UINT32_MAX;

    // Fills a new row in place (rows are large).
    void fill_test_function_row(TestFunctionRow& row, const python_syntax::FunctionDef& function) {
        row.name = function.name;
        const LinePosition at =
            located_.start(static_cast<const python_syntax::Statement&>(function));
        row.line = at.line;
        row.column = at.column;
        row.argument_names = regular_argument_names(*function.parameters);
        row.test_case_annotation = test_case_annotation(*function.parameters);
        if (const python_syntax::Call* call = first_parametrize(function)) {
            row.parametrize = detail::parametrize_row(*call, located_.lines, located_.text);
        }
        if (has_dimension_call(function)) {
            if (!index_) {
                index_.emplace(located_.module);
            }
            row.dimensions = dimension_rows(function, *index_, located_.lines, located_.text);
        }
    }

    // Calls `visit(row)` for each test function in whose body the node at `position`, starting
    // at byte `start`, stands.
    template <class Visit>
    void for_each_test_body(std::uint32_t position, std::uint32_t start, Visit visit) {
        for (std::uint32_t at = definitions_.nearest_function_row(position);
             at != common::EnclosingDefinitions::kNoFunction; at = outer_[at]) {
            const std::uint32_t row = test_rows_[at];
            if (row != kNoRow && start >= body_starts_[row]) {
                visit(rows_[row]);
            }
        }
    }

    void mark_expected_reads() {
        for (const std::uint32_t position :
             definitions_.positions_of(python_syntax::ExpressionKind::Attribute)) {
            const auto& attribute =
                *walk_.nodes[position].expression().as<python_syntax::Attribute>();
            if (reads_expected(attribute)) {
                for_each_test_body(position, attribute.range.start, [](TestFunctionRow& row) {
                    row.reads_expected_attribute = true;
                });
            }
        }
    }

    void add_conditionals() {
        for (const common::ConditionalNode& node : common::conditional_nodes(walk_, definitions_)) {
            if (!common::is_test_conditional(walk_, node)) {
                continue;
            }
            const syntax::ShapeNode& shape = walk_.nodes[node.position];
            const auto range = syntax::node_range(shape);
            if (!range) {
                continue;
            }
            std::optional<LinePosition> start;
            for_each_test_body(node.position, range->start, [&](TestFunctionRow& row) {
                if (!start) {
                    start = located_.locator != nullptr
                                ? syntax::start_of(shape, *located_.locator, located_.text)
                                : syntax::start_of(shape, located_.lines, located_.text);
                }
                row.conditional_positions.push_back(*start);
            });
        }
        for (TestFunctionRow& row : rows_) {
            common::sort_positions(row.conditional_positions);
        }
    }

    const syntax::NodesWithParents& walk_;
    const common::EnclosingDefinitions& definitions_;
    const common::ModuleSource& located_;
    TestFunctionRows rows_;
    // Per function of the table (its place in function_positions()): its row, kNoRow for a
    // function that is no test, and the function around it.
    std::vector<std::uint32_t> test_rows_;
    std::vector<std::uint32_t> outer_;
    // Per row: where the function's body starts.
    std::vector<std::uint32_t> body_starts_;
    // Made for the first test function with a `pytest.mark.parametrize` decorator.
    std::optional<bindings::BindingIndex> index_;
};

TestFunctionRows test_function_rows(const syntax::NodesWithParents& walk,
                                    const common::EnclosingDefinitions& definitions,
                                    const common::ModuleSource& located) {
    return TestFunctionScan(walk, definitions, located).rows();
}

}  // namespace

TestFunctionRows extract_test_functions(const program::ParsedProgram& program) {
    return test_function_rows(
        program.module_nodes(), *program.enclosing_definitions(),
        {program.parsed.module(), program.lines, program.parsed.source(), &program.line_locator()});
}

}  // namespace tovra::facts::families::test_function
