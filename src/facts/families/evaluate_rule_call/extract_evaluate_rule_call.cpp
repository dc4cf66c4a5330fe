/*
 * Finds the `tovra.evaluate_rule` calls of a parsed module in one breadth-first walk that hands
 * the nearest scope down from parent to child, so each call learns its enclosing test function
 * without a climb. A call whose callee still resolves once the test's local names are applied
 * becomes a row, and its test case is then classified. The local names and dimension rows of a
 * test function are worked out on first need and kept under its definition node, for later calls
 * in the same function. This state belongs to one extractor per module, whose run moves the rows
 * out and so serves once.
 */
#include "facts/families/evaluate_rule_call/extract_evaluate_rule_call.hpp"

#include <algorithm>
#include <unordered_map>

#include "facts/bindings/binding_index.hpp"
#include "facts/bindings/expression_parts.hpp"
#include "facts/families/test_function/dimensions.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::evaluate_rule_call {
namespace {

using bindings::LocalNames;
using syntax::ShapeKind;
using syntax::ShapeNode;
using test_function::DimensionRow;

// The walk gives this as the parent of a node without one; the scope table reuses it for "no scope
// above".
constexpr std::uint32_t kNone = syntax::NodesWithParents::kNoParent;

// A function definition, a class definition or a lambda: where the climb to the enclosing test
// function stops.
bool is_scope(const ShapeNode& node) {
    if (node.kind() == ShapeKind::statement) {
        const python_syntax::Statement& statement = node.statement();
        return statement.is<python_syntax::FunctionDef>() ||
               statement.is<python_syntax::ClassDef>();
    }
    // A lambda is a scope but no statement, so `lambda: evaluate_rule(...)` inside a test is
    // reported without a test function.
    return node.kind() == ShapeKind::expression && node.expression().is<python_syntax::Lambda>();
}

bool is_tovra(const std::optional<bindings::StaticReferenceRow>& reference, std::string_view name) {
    return reference && reference->module == "tovra" && reference->name == name;
}

// The part of a dotted name before its first ".".
std::string_view head_of(std::string_view dotted) {
    // Without a dot, `find` gives npos and the whole name is kept: "os.path" gives "os", "os"
    // gives "os".
    return dotted.substr(0, dotted.find('.'));
}

// What one test function contributes, worked out on first need.
struct TestFunction {
    std::vector<std::string_view> parameters;
    LocalNames locals;
    // Empty until a call passes a parameter as its test case; an empty vector inside means worked
    // out, with no dimensions found.
    std::optional<std::vector<DimensionRow>> dimensions;
};

// Each alias binds its `as` name, or the part of its name before the first ".".
void add_alias_names(python_syntax::NodeList<python_syntax::Alias> aliases, LocalNames& names) {
    for (const python_syntax::Alias* alias : aliases) {
        // `import a.b` binds `a`, while `import a.b as c` binds only `c`.
        names.insert(alias->asname.empty() ? head_of(alias->name) : alias->asname);
    }
}

// The names a nested definition or an import statement binds.
void add_statement_names(const python_syntax::Statement& statement, LocalNames& names) {
    if (const auto* nested = statement.as<python_syntax::FunctionDef>()) {
        names.insert(nested->name);
    } else if (const auto* definition = statement.as<python_syntax::ClassDef>()) {
        names.insert(definition->name);
    } else if (const auto* import = statement.as<python_syntax::Import>()) {
        add_alias_names(import->names, names);
    } else if (const auto* from = statement.as<python_syntax::ImportFrom>()) {
        add_alias_names(from->names, names);
    }
}

// The names local to a test function: its parameters, the functions and classes defined in it,
// the names its imports bind and every name it assigns (at any depth, nested functions and
// comprehensions included).
LocalNames local_names(const python_syntax::FunctionDef& function,
                       std::span<const std::string_view> parameters) {
    LocalNames names(parameters.begin(), parameters.end());
    const auto nodes = syntax::breadth_first_from(
        ShapeNode(static_cast<const python_syntax::Statement&>(function)));
    // Position 0 is the function itself, whose name is bound in the scope around it and not by its
    // own body.
    for (std::size_t position = 1; position < nodes.size(); ++position) {
        const ShapeNode& node = nodes[position];
        if (node.kind() == ShapeKind::expression) {
            const auto* name = node.expression().as<python_syntax::Name>();
            // Only a store binds a name; names that are merely read must stay out, or they would
            // hide the module's bindings.
            if (name != nullptr && name->context == python_syntax::ExpressionContext::store) {
                names.insert(name->id);
            }
        } else if (node.kind() == ShapeKind::statement) {
            add_statement_names(node.statement(), names);
        }
    }
    return names;
}

// The working state of one extraction.
class CallExtractor {
  public:
    // `lines` is kept by reference, `source` as a view and functions by node address, so the
    // parsed program must outlive the extractor.
    CallExtractor(const python_syntax::Module& module, const positions::LineIndex& lines,
                  std::string_view source)
        : index_(module),
          walk_(syntax::breadth_first_with_parents(module)),
          lines_(lines),
          source_(source) {}

    EvaluateRuleCallRows run() {
        // The nearest scope at or above each node; parents come before their children.
        std::vector<std::uint32_t> scope(walk_.nodes.size(), kNone);
        for (std::uint32_t i = 0; i < walk_.nodes.size(); ++i) {
            const std::uint32_t parent = walk_.parents[i];
            // A scope is its own nearest scope; any other node copies its parent's entry, which is
            // already filled in.
            scope[i] = is_scope(walk_.nodes[i]) ? i : parent == kNone ? kNone : scope[parent];
            const ShapeNode& node = walk_.nodes[i];
            if (node.kind() != ShapeKind::expression || parent == kNone) {
                continue;
            }
            if (const auto* call = node.expression().as<python_syntax::Call>()) {
                look_at(*call, enclosing_test(scope[parent]));
            }
        }
        // The explicit move is needed because a member is not moved implicitly on return; it
        // leaves rows_ spent.
        return std::move(rows_);
    }

  private:
    const python_syntax::FunctionDef* enclosing_test(std::uint32_t scope) const {
        // The kNone test has to come first, since kNone is no index into the nodes. A scope that
        // is not a statement is a lambda.
        if (scope == kNone || walk_.nodes[scope].kind() != ShapeKind::statement) {
            return nullptr;
        }
        // Only the nearest scope is asked: a call in a helper or class nested in a test does not
        // fall back to the outer test.
        const auto* function = walk_.nodes[scope].statement().as<python_syntax::FunctionDef>();
        return function != nullptr && test_function::is_test_function_name(function->name)
                   ? function
                   : nullptr;
    }

    TestFunction& test_function(const python_syntax::FunctionDef& function) {
        // An unordered_map keeps references to its elements valid when it grows, so callers may
        // hold the result, or its locals, while other functions are added.
        auto [found, added] = functions_.try_emplace(&function);
        if (added) {
            found->second.parameters = bindings::all_parameter_names(*function.parameters);
            // The parameters must be filled in first, because local_names starts from them.
            found->second.locals = local_names(function, found->second.parameters);
        }
        return found->second;
    }

    const std::vector<DimensionRow>& dimensions(const python_syntax::FunctionDef& function) {
        TestFunction& facts = test_function(function);
        if (!facts.dimensions) {
            facts.dimensions = test_function::dimension_rows(function, index_, lines_, source_);
        }
        return *facts.dimensions;
    }

    LinePosition start(const python_syntax::Expression& expression) const {
        return syntax::start_of(ShapeNode(expression), lines_, source_);
    }

    void look_at(const python_syntax::Call& call, const python_syntax::FunctionDef* test) {
        // Stands in for the local names both in the first resolution and for calls outside any
        // test function.
        static const LocalNames kNoLocals;
        // Local names only hide module bindings: a callee that does not resolve without them
        // does not resolve with them.
        if (!is_tovra(index_.resolve_expression(*call.func, kNoLocals), "evaluate_rule")) {
            return;
        }
        // Only a callee that resolves at module level gets here, so no test function is scanned
        // for the sake of unrelated calls.
        const LocalNames& locals = test == nullptr ? kNoLocals : test_function(*test).locals;
        // Drops a call whose callee name the test binds itself, for example after `evaluate_rule =
        // fake`.
        if (test != nullptr &&
            !is_tovra(index_.resolve_expression(*call.func, locals), "evaluate_rule")) {
            return;
        }
        EvaluateRuleCallRow row;
        const LinePosition at = start(call);
        row.line = at.line;
        row.column = at.column;
        // Outside a test function both fields stay empty.
        if (test != nullptr) {
            row.function_name = std::string(test->name);
            row.function_position = syntax::start_of(
                ShapeNode(static_cast<const python_syntax::Statement&>(*test)), lines_, source_);
        }
        // A rule passed by position, or by a repeated keyword, is not found, and the three rule
        // fields stay empty.
        if (const python_syntax::Expression* rule =
                keyword_value(call.arguments.keywords, "rule")) {
            row.rule_parts = bindings::expression_parts(*rule);
            row.rule_position = start(*rule);
            row.rule_reference = index_.resolve_expression(*rule, locals);
        }
        // Null also when the test case is passed by position; classify then reports the form as
        // missing.
        const python_syntax::Expression* test_case =
            keyword_value(call.arguments.keywords, "test_case");
        if (test_case != nullptr) {
            row.case_parts = bindings::expression_parts(*test_case);
            row.case_position = start(*test_case);
        }
        classify(test_case, test, locals, row);
        rows_.push_back(std::move(row));
    }

    // The form of the test case, with the rule cases known for it.
    void classify(const python_syntax::Expression* test_case,
                  const python_syntax::FunctionDef* test, const LocalNames& locals,
                  EvaluateRuleCallRow& row) {
        // The row keeps its defaults here: no rule case positions, and case_unverified true.
        if (test_case == nullptr) {
            row.form = rule_case_form::missing;
            return;
        }
        // A rule case written in the call is its own single known case, so nothing about it is
        // left unverified.
        if (index_.is_rule_case_call(*test_case, locals)) {
            row.form = rule_case_form::literal;
            row.rule_case_positions.push_back(start(*test_case));
            row.case_unverified = false;
            return;
        }
        const auto* name = test_case->as<python_syntax::Name>();
        // This must come before the check for locals: the local names include the parameters, so a
        // parameter would otherwise be classed as local.
        if (name != nullptr && test != nullptr &&
            std::ranges::find(test_function(*test).parameters, name->id) !=
                test_function(*test).parameters.end()) {
            row.form = rule_case_form::parameter;
            // The form stays parameter even if no single dimension matches the name.
            take_dimension(name->id, dimensions(*test), row);
            return;
        }
        // Outside a test function `locals` is empty, so a plain name such as `CASE` is dynamic
        // there.
        row.form = name != nullptr && locals.contains(name->id) ? rule_case_form::local
                                                                : rule_case_form::dynamic;
    }

    // The rule cases of the one dimension that feeds exactly the parameter `name`.
    static void take_dimension(std::string_view name, const std::vector<DimensionRow>& dimensions,
                               EvaluateRuleCallRow& row) {
        const auto feeds = [name](const DimensionRow& dimension) {
            // A dimension that feeds several parameters at once, such as `case` and `expected`,
            // does not match.
            return dimension.parameter_names.size() == 1 && dimension.parameter_names[0] == name;
        };
        const auto found = std::ranges::find_if(dimensions, feeds);
        // With no match or a second one, the source of the values is not settled, so the row keeps
        // no positions and stays unverified. The first test also guards `found + 1`.
        if (found == dimensions.end() ||
            std::find_if(found + 1, dimensions.end(), feeds) != dimensions.end()) {
            return;
        }
        // Copied, not moved: the dimensions stay cached for other calls in the same test.
        row.rule_case_positions = found->rule_case_positions;
        row.case_unverified = found->values_unverified;
    }

    const bindings::BindingIndex index_;
    const syntax::NodesWithParents walk_;
    const positions::LineIndex& lines_;
    std::string_view source_;
    // Keyed by node address, so two test functions with the same name keep separate entries.
    std::unordered_map<const python_syntax::FunctionDef*, TestFunction> functions_;
    EvaluateRuleCallRows rows_;
};

}  // namespace

const python_syntax::Expression* keyword_value(
    python_syntax::NodeList<python_syntax::Keyword> keywords, std::string_view name) noexcept {
    const python_syntax::Expression* value = nullptr;
    for (const python_syntax::Keyword* keyword : keywords) {
        if (!keyword->is_unpacking() && keyword->arg == name) {
            // A second match ends the search with null, so callers see a repeated keyword just as
            // they see an absent one.
            if (value != nullptr) {
                return nullptr;
            }
            value = keyword->value;
        }
    }
    return value;
}

EvaluateRuleCallRows evaluate_rule_call_rows(const program::ParsedProgram& program) {
    // The temporary extractor lives until the end of this statement, and the rows leave it by
    // value.
    return CallExtractor(program.parsed.module(), program.lines, program.parsed.source()).run();
}

}  // namespace tovra::facts::families::evaluate_rule_call
