#include "facts/families/project/extract_project.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/function_lookups.hpp"
#include "facts/families/project/detail/function_visit.hpp"
#include "facts/families/project/detail/module_names.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/nodes.hpp"
#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::project {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

bool is_no_result_name(std::string_view name) noexcept {
    return name == "None" || name == "NoReturn" || name == "Never";
}

}  // namespace

bool project_function_meaningful_result(const ps::FunctionDef& function) {
    const ps::Expression* annotation = function.returns;
    if (annotation == nullptr || annotation->is<ps::NoneLiteral>()) {
        return false;
    }
    if (const auto* name = annotation->as<ps::Name>()) {
        return !is_no_result_name(name->id);
    }
    if (const auto* attribute = annotation->as<ps::Attribute>()) {
        return !is_no_result_name(attribute->attr);
    }
    if (const auto* text = annotation->as<ps::StringLiteral>()) {
        const std::string_view value = text->value;
        const auto dot = value.rfind('.');
        return !is_no_result_name(dot == std::string_view::npos ? value : value.substr(dot + 1));
    }
    return true;
}

namespace {

using detail::bare_call;
using detail::ModuleNames;
using detail::QualifiedCallee;

// The discarded calls read from the lists by kind of the module's table of definitions: the
// expression statements whose nearest definition is a function of the module body, with no class
// between. A statement holds no other, so sorting them by their start gives each function's
// calls in the order of its statements, function after function. A called name is looked for
// among the names stored below its function (and its parameters) only when some call needs it,
// and then only the stored names that such calls use.
class IndexedCalls {
  public:
    IndexedCalls(const syntax::NodesWithParents& walk,
                 const common::EnclosingDefinitions& definitions, ModuleNames& module)
        : walk_(walk), definitions_(definitions), module_(module) {}

    void collect(const positions::LineLocator& lines, std::string_view source,
                 std::vector<DiscardedCallRow>& out) {
        for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::Expr)) {
            consider(position);
        }
        if (!named_.empty()) {
            hide_stored_names();
        }
        std::sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
            return a.statement->range.start < b.statement->range.start;
        });
        for (const Found& call : found_) {
            if (call.hidden) {
                continue;
            }
            const auto start = syntax::start_of(ShapeNode(*call.statement), lines, source);
            out.push_back({start.line, start.column,
                           call.callee.qualifier
                               ? std::optional<std::string>(*call.callee.qualifier)
                               : std::nullopt,
                           std::string(call.callee.callee)});
        }
    }

  private:
    struct Found {
        const ps::Statement* statement;
        QualifiedCallee callee;
        std::uint32_t function;   // the function's position in the walk
        std::string_view called;  // the name called, for a call of a plain name
        bool hidden = false;
    };

    // The top-level statement that holds the node at `position` (the module node is at 0).
    std::uint32_t top_level(std::uint32_t position) const noexcept {
        while (walk_.parents[position] != 0) {
            position = walk_.parents[position];
        }
        return position;
    }

    void consider(std::uint32_t position) {
        const ps::Statement& statement = walk_.nodes[position].statement();
        const ps::Call* call = bare_call(statement);
        if (call == nullptr || definitions_.nearest_class(position)) {
            return;
        }
        const std::uint32_t row = definitions_.nearest_function_row(position);
        if (row == common::EnclosingDefinitions::kNoFunction) {
            return;
        }
        const auto function = static_cast<std::uint32_t>(definitions_.function_positions()[row]);
        if (walk_.parents[function] != 0) {
            return;  // not a function of the module body
        }
        if (const auto* name = call->func->as<ps::Name>()) {
            const auto callee = module_.called_name(name->id);
            if (!callee) {
                return;
            }
            bool parameter = false;
            common::for_each_parameter(
                *walk_.nodes[function].statement().as<ps::FunctionDef>()->parameters,
                [&](const ps::Parameter& each) { parameter = parameter || each.name == name->id; });
            if (parameter) {
                return;
            }
            named_.push_back(found_.size());
            found_.push_back({&statement, *callee, function, name->id});
            return;
        }
        const auto* attribute = call->func->as<ps::Attribute>();
        const auto* base = attribute != nullptr ? attribute->value->as<ps::Name>() : nullptr;
        if (base == nullptr) {
            return;
        }
        if (const auto module = module_.imported_module(base->id)) {
            found_.push_back({&statement, QualifiedCallee{module, attribute->attr}, function, {}});
        }
    }

    // Marks the calls of a name that their function stores below its node.
    void hide_stored_names() {
        std::vector<std::string_view> called;
        for (const std::size_t at : named_) {
            called.push_back(found_[at].called);
        }
        std::sort(called.begin(), called.end());
        called.erase(std::unique(called.begin(), called.end()), called.end());
        // Each called name stored, with the top-level statement below which it is stored.
        std::vector<std::pair<std::uint32_t, std::string_view>> stored;
        for (const std::uint32_t position : definitions_.positions_of(ps::ExpressionKind::Name)) {
            const ps::Expression& expression = walk_.nodes[position].expression();
            if (expression.context != ps::ExpressionContext::store) {
                continue;
            }
            const std::string_view name = expression.as<ps::Name>()->id;
            if (std::binary_search(called.begin(), called.end(), name)) {
                stored.emplace_back(top_level(position), name);
            }
        }
        std::sort(stored.begin(), stored.end());
        for (const std::size_t at : named_) {
            Found& call = found_[at];
            call.hidden = std::binary_search(stored.begin(), stored.end(),
                                             std::pair(call.function, call.called));
        }
    }

    const syntax::NodesWithParents& walk_;
    const common::EnclosingDefinitions& definitions_;
    ModuleNames& module_;
    std::vector<Found> found_;
    std::vector<std::size_t> named_;  // the calls of a plain name among found_
};

}  // namespace

ProjectRows extract_project_facts(const program::ParsedProgram& program) {
    const ps::Module& module = program.parsed.module();
    ProjectRows rows;
    ModuleNames names(module);
    for (const ps::Statement* statement : module.body) {
        if (const auto* function = statement->as<ps::FunctionDef>()) {
            rows.functions.push_back(
                {std::string(function->name), project_function_meaningful_result(*function)});
        }
    }
    IndexedCalls(program.module_nodes(), *program.enclosing_definitions(), names)
        .collect(program.line_locator(), program.parsed.source(), rows.discarded_calls);
    return rows;
}

ProjectRows project_facts_by_function(const program::ParsedProgram& program) {
    return detail::visit_project_functions(program.parsed.module(), program.lines,
                                           program.parsed.source());
}

}  // namespace tovra::facts::families::project
