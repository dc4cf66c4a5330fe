#include "facts/families/project/extract_project.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/function_lookups.hpp"
#include "facts/common/numbered_texts.hpp"
#include "facts/common/statement_order.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"
#include "facts/syntax/children.hpp"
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

// Where a called name or module name leads, as the module body defines and imports it.
struct QualifiedCallee {
    std::optional<std::string_view> qualifier;
    std::string_view callee;
};

// The functions and imports of the module body, first one of each name; gathered when first
// asked about (many modules call nothing that needs them). One table numbers the names of the
// three kinds in the order first met (a kind per group), without a node or a copy per name.
class ModuleNames {
  public:
    explicit ModuleNames(const ps::Module& module) : module_(module) {}

    // A called name: a function of the module, else a name a `from` import binds.
    std::optional<QualifiedCallee> called_name(std::string_view name) {
        gather();
        if (known(kFunctions, name)) {
            return QualifiedCallee{std::nullopt, name};
        }
        const std::uint32_t at = names_.id(kFromImported, name);
        if (at >= known_) {
            return std::nullopt;
        }
        return QualifiedCallee{values_[at].first, values_[at].second};
    }

    // The module an `import` binds to a name.
    std::optional<std::string_view> imported_module(std::string_view name) {
        gather();
        const std::uint32_t at = names_.id(kImported, name);
        return at >= known_ ? std::nullopt : std::optional(values_[at].first);
    }

  private:
    enum Group : std::uint32_t { kFunctions, kFromImported, kImported };

    void gather() {
        if (gathered_) {
            return;
        }
        gathered_ = true;
        for (const ps::Statement* statement : module_.body) {
            if (const auto* function = statement->as<ps::FunctionDef>()) {
                add(kFunctions, function->name, {});
            } else if (const auto* import = statement->as<ps::ImportFrom>()) {
                add_from_import(*import);
            } else if (const auto* import = statement->as<ps::Import>()) {
                add_import(*import);
            }
        }
        known_ = static_cast<std::uint32_t>(values_.size());
    }

    // Numbers the name in its group, with its value when it is the first of its name there.
    void add(Group group, std::string_view name,
             std::pair<std::string_view, std::string_view> value) {
        if (names_.id(group, name) == values_.size()) {
            values_.push_back(value);
        }
    }

    // Whether the group holds the name: numbered while gathering (a name first met in a lookup
    // is numbered after them).
    bool known(Group group, std::string_view name) { return names_.id(group, name) < known_; }

    void add_from_import(const ps::ImportFrom& import) {
        if (import.level != 0 || import.module.empty()) {
            return;
        }
        for (const ps::Alias* alias : import.names) {
            add(kFromImported, alias->asname.empty() ? alias->name : alias->asname,
                {import.module, alias->name});
        }
    }

    void add_import(const ps::Import& import) {
        for (const ps::Alias* alias : import.names) {
            if (!alias->asname.empty()) {
                add(kImported, alias->asname, {alias->name, {}});
            } else if (alias->name.find('.') == std::string_view::npos) {
                add(kImported, alias->name, {alias->name, {}});
            }
        }
    }

    const ps::Module& module_;
    bool gathered_ = false;
    common::NumberedTexts names_;
    // Per number given while gathering: the module and imported name of a `from` import, the
    // module of an `import`, nothing for a function.
    std::vector<std::pair<std::string_view, std::string_view>> values_;
    std::uint32_t known_ = 0;  // the numbers given while gathering
};

// The names a function binds: its parameters ("self" and "cls" too) and every name stored to at
// any depth below its node (nested functions, classes and lambdas included).
std::unordered_set<std::string_view> shadowed_names(const ps::FunctionDef& function) {
    const auto parameters = common::argument_names(*function.parameters);
    std::unordered_set<std::string_view> names(parameters.begin(), parameters.end());
    for (const ShapeNode& node : syntax::breadth_first_from(ShapeNode(function))) {
        if (syntax::expression_context(node) == ps::ExpressionContext::store) {
            if (const auto* name = node.expression().as<ps::Name>()) {
                names.insert(name->id);
            }
        }
    }
    return names;
}

// The call of a statement that is a call or an awaited call, else none.
const ps::Call* bare_call(const ps::Statement& statement) noexcept {
    const auto* expression = statement.as<ps::ExpressionStatement>();
    if (expression == nullptr) {
        return nullptr;
    }
    const ps::Expression* value = expression->value;
    if (const auto* awaited = value->as<ps::Await>()) {
        value = awaited->value;
    }
    return value->as<ps::Call>();
}

class BareCallCollector {
  public:
    BareCallCollector(std::vector<DiscardedCallRow>& out, ModuleNames& module,
                      const positions::LineIndex& lines, std::string_view source)
        : out_(out), module_(module), lines_(lines), source_(source) {}

    // The discarded calls of one function, its statements in source order (nested blocks where
    // they stand), not entering nested functions and classes.
    void collect(const ps::FunctionDef& function) {
        function_ = &function;
        shadowed_.reset();
        pending_.clear();
        for (auto it = function.body.rbegin(); it != function.body.rend(); ++it) {
            pending_.emplace_back(**it);
        }
        while (!pending_.empty()) {
            const ShapeNode node = pending_.back();
            pending_.pop_back();
            visit(node);
        }
    }

  private:
    void visit(const ShapeNode& node) {
        if (node.kind() == ShapeKind::statement) {
            const ps::Statement& statement = node.statement();
            if (statement.is<ps::FunctionDef>() || statement.is<ps::ClassDef>()) {
                return;
            }
            if (const ps::Call* call = bare_call(statement)) {
                return record(node, *call);
            }
        }
        children_.clear();
        children_.collect(node);
        // Expressions hold no statements: only the nodes that may are walked.
        for (auto it = children_.end(); it != children_.begin();) {
            --it;
            if (common::holds_statements(*it)) {
                pending_.push_back(*it);
            }
        }
    }

    void record(const ShapeNode& statement, const ps::Call& call) {
        const auto found = resolve(*call.func);
        if (!found) {
            return;
        }
        const auto start = syntax::start_of(statement, lines_, source_);
        out_.push_back(
            {start.line, start.column,
             found->qualifier ? std::optional<std::string>(*found->qualifier) : std::nullopt,
             std::string(found->callee)});
    }

    // The names the function binds are gathered (a walk of the whole function) only once a call
    // of a name the module leads somewhere asks for them.
    std::optional<QualifiedCallee> resolve(const ps::Expression& callee) {
        if (const auto* name = callee.as<ps::Name>()) {
            auto found = module_.called_name(name->id);
            if (!found) {
                return std::nullopt;
            }
            if (!shadowed_) {
                shadowed_ = shadowed_names(*function_);
            }
            return shadowed_->contains(name->id) ? std::nullopt : found;
        }
        const auto* attribute = callee.as<ps::Attribute>();
        const auto* base = attribute != nullptr ? attribute->value->as<ps::Name>() : nullptr;
        if (base == nullptr) {
            return std::nullopt;
        }
        if (const auto module = module_.imported_module(base->id)) {
            return QualifiedCallee{module, attribute->attr};
        }
        return std::nullopt;
    }

    std::vector<DiscardedCallRow>& out_;
    ModuleNames& module_;
    const positions::LineIndex& lines_;
    const std::string_view source_;
    const ps::FunctionDef* function_ = nullptr;
    std::optional<std::unordered_set<std::string_view>> shadowed_;
    std::vector<ShapeNode> pending_;
    syntax::ChildCollector children_;
};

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

ProjectRows extract_project_facts(const ps::Module& module, const positions::LineIndex& lines,
                                  std::string_view source) {
    ProjectRows rows;
    ModuleNames names(module);
    BareCallCollector collector(rows.discarded_calls, names, lines, source);
    for (const ps::Statement* statement : module.body) {
        if (const auto* function = statement->as<ps::FunctionDef>()) {
            rows.functions.push_back(
                {std::string(function->name), project_function_meaningful_result(*function)});
            collector.collect(*function);
        }
    }
    return rows;
}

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

}  // namespace tovra::facts::families::project
