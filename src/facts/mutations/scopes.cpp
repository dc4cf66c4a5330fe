/*
 * Answers which names a function, a lambda or the module holds as its own. The first question that
 * needs the bindings runs gather, which takes the nodes that bind or declare from the table of
 * definitions, asks scope_reaching whose body each belongs to, and leaves one flat array grouped
 * by scope number. From then on module_names, holding and ensure_local_scope only read slices of
 * that array, and the sets built from them are kept for later calls. Lambdas bypass the array, as
 * their parameters are all they hold. The resolver keeps references to the walk and the
 * definitions, and its names borrow the tree, so all of these must outlive it.
 */
#include "facts/mutations/scopes.hpp"

#include <vector>

#include "facts/common/function_lookups.hpp"

namespace tovra::facts::mutations {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

// Marks a node that binds for no scope looked at. It is not a usable index: gather drops bindings
// that carry it before they reach the arrays indexed by scope.
constexpr std::uint32_t kNoScope = UINT32_MAX;

// The name `import a.b.c` binds without `as`: its first component.
std::string_view first_component(std::string_view dotted) noexcept {
    // Without a dot, find returns npos and substr keeps the whole text, so "os" stays "os" while
    // "a.b.c" is cut at index 1 to "a".
    return dotted.substr(0, dotted.find('.'));
}

NameSet argument_name_set(const ps::Parameters* parameters) {
    NameSet names;
    // A null parameter list counts as an empty one.
    if (parameters != nullptr) {
        common::for_each_parameter(*parameters, [&names](const ps::Parameter& parameter) {
            names.insert(parameter.name);
        });
    }
    return names;
}

bool has_parameter(const ps::Parameters* parameters, std::string_view name) {
    bool found = false;
    if (parameters != nullptr) {
        common::for_each_parameter(*parameters, [&](const ps::Parameter& parameter) {
            // The visit cannot be stopped early, so once found is true the short circuit merely
            // skips the remaining comparisons.
            found = found || common::same_text(parameter.name, name);
        });
    }
    return found;
}

// Up to this many bindings, a function's names are compared one by one rather than gathered
// into sets.
constexpr std::size_t kScannedBindings = 24;

}  // namespace

// Functions are numbered by their rows from 0 and the module takes the next number. With three
// functions the rows are 0, 1 and 2 and the module is scope 3, so one array can be indexed by
// either kind of scope.
Resolver::Resolver(const syntax::NodesWithParents& walk,
                   const common::EnclosingDefinitions& definitions, Walruses walruses)
    : walk_(walk),
      definitions_(definitions),
      walruses_(walruses),
      declarations_(!definitions.positions_of(ps::StatementKind::Global).empty() ||
                    !definitions.positions_of(ps::StatementKind::Nonlocal).empty()),
      module_scope_(static_cast<std::uint32_t>(definitions.function_positions().size())) {}

Resolver::~Resolver() = default;

// The scope whose body holds a statement that is not a definition: the innermost definition
// around it, found without a climb (nothing but statements, handlers and cases stands between a
// statement and the definition or module whose body holds it).
inline std::uint32_t Resolver::statement_scope(std::uint32_t position) const noexcept {
    const std::uint32_t row = definitions_.innermost_definition_row(position);
    if (row == common::EnclosingDefinitions::kNoFunction) {
        return module_scope_;
    }
    // A statement directly in a class body binds a name of the class, which belongs neither to the
    // function around the class nor to the module.
    return row == common::EnclosingDefinitions::kInClass ? kNoScope : row;
}

// Climbs from the node to the first body that reaches it: a function's body statements, or the
// module's. Definitions, lambdas, comprehensions and generator arguments are not entered (a node
// below one lies in no body looked at, but for the body of the definition itself), nor, without a
// walrus, an expression read. The climb stops at the first statement, whose scope is looked up.
std::uint32_t Resolver::scope_reaching(std::uint32_t position) const noexcept {
    if (walk_.nodes[position].kind() == ShapeKind::statement) {
        return statement_scope(position);
    }
    // Remembers the node the climb has just left, so that on reaching a definition it can tell
    // through which kind of child it came.
    std::uint32_t child = position;
    for (std::uint32_t at = walk_.parents[position]; at != syntax::NodesWithParents::kNoParent;
         child = at, at = walk_.parents[at]) {
        const ShapeNode& node = walk_.nodes[at];
        switch (node.kind()) {
            case ShapeKind::module:
                return module_scope_;
            case ShapeKind::statement:
                if (node.statement().is<ps::FunctionDef>()) {
                    // Decorators, defaults and annotations hang from the definition with no
                    // statement in between. A name reached through them is not part of the body
                    // and gets no scope.
                    return walk_.nodes[child].kind() == ShapeKind::statement
                               ? definitions_.function_row_at(at)
                               : kNoScope;
                }
                if (node.statement().is<ps::ClassDef>()) {
                    return kNoScope;
                }
                // Any other statement ends the climb. For `a, b = f()` the name a passes the
                // tuple, which is in store context, and reaches the assignment, whose scope is
                // then looked up.
                return statement_scope(at);
            case ShapeKind::expression: {
                const ps::Expression& expression = node.expression();
                switch (expression.kind) {
                    case ps::ExpressionKind::Lambda:
                    // A comprehension has its own scope in Python 3, so the x stored by `[x for x
                    // in xs]` must not become a local of the function around it.
                    case ps::ExpressionKind::ListComp:
                    case ps::ExpressionKind::SetComp:
                    case ps::ExpressionKind::DictComp:
                    case ps::ExpressionKind::GeneratorExp:
                        return kNoScope;
                    default:
                        // The header's rule that no target lies below an expression read holds
                        // only when there is no walrus. With one possible, `f(y := 1)` stores y
                        // below a call that is read, so the climb has to go on.
                        if (walruses_ == Walruses::absent &&
                            expression.context == ps::ExpressionContext::load) {
                            return kNoScope;
                        }
                        break;
                }
                break;
            }
            case ShapeKind::generator_argument:
                return kNoScope;
            default:
                break;
        }
    }
    return kNoScope;
}

void Resolver::gather() {
    gathered_ = true;
    // About one name in five is stored; one binding more per definition.
    bindings_.reserve(definitions_.positions_of(ps::ExpressionKind::Name).size() / 4 +
                      2 * static_cast<std::size_t>(module_scope_) + 8);
    // The filter is needed for the sort below: kNoScope + 1 wraps to 0 in 32 bits, so such a
    // binding would be counted in the wrong slot and then placed through an index far out of
    // range.
    const auto add = [this](Binding::Kind kind, std::uint32_t scope, std::string_view name) {
        if (scope != kNoScope) {
            bindings_.push_back({kind, scope, name});
        }
    };
    for (const std::uint32_t position : definitions_.positions_of(ps::ExpressionKind::Name)) {
        const ps::Expression& name = walk_.nodes[position].expression();
        // Names that are only read are skipped before the climb. Deleted names count as bound, as
        // `del x` makes x local in Python just as an assignment does.
        if (name.context != ps::ExpressionContext::load) {
            add(Binding::bound, scope_reaching(position), name.as<ps::Name>()->id);
        }
    }
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::FunctionDef)) {
        add(Binding::bound, scope_reaching(position),
            walk_.nodes[position].statement().as<ps::FunctionDef>()->name);
    }
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::ClassDef)) {
        add(Binding::bound, scope_reaching(position),
            walk_.nodes[position].statement().as<ps::ClassDef>()->name);
    }
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::Try)) {
        // The handlers lie in the body that reaches their statement.
        const auto& statement = *walk_.nodes[position].statement().as<ps::Try>();
        std::uint32_t scope = kNoScope;
        // The climb is made at most once per `try`, and only if some handler has a name. A
        // separate flag is needed because kNoScope is itself a possible result of the climb.
        bool climbed = false;
        for (const ps::ExceptHandler* handler : statement.handlers) {
            if (!handler->name.empty()) {
                if (!climbed) {
                    scope = scope_reaching(position);
                    climbed = true;
                }
                add(Binding::bound, scope, handler->name);
            }
        }
    }
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::Global)) {
        const std::uint32_t scope = scope_reaching(position);
        for (const std::string_view name :
             walk_.nodes[position].statement().as<ps::Global>()->names) {
            // Declarations are kept as their own kind, not applied here. They follow the names
            // stored in the same scope, so a reader of the slice may meet `x` as bound before it
            // meets the `global x` that overrides it.
            add(Binding::global, scope, name);
        }
    }
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::Nonlocal)) {
        const std::uint32_t scope = scope_reaching(position);
        for (const std::string_view name :
             walk_.nodes[position].statement().as<ps::Nonlocal>()->names) {
            add(Binding::nonlocal, scope, name);
        }
    }
    // Imports bind in functions only.
    const auto function_scope = [this](std::uint32_t position) {
        const std::uint32_t scope = scope_reaching(position);
        // Turning the module into kNoScope makes add drop its imports, which keeps them out of
        // module_names.
        return scope == module_scope_ ? kNoScope : scope;
    };
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::Import)) {
        const std::uint32_t scope = function_scope(position);
        for (const ps::Alias* alias : walk_.nodes[position].statement().as<ps::Import>()->names) {
            // For `import a.b, c as d` this binds a and d.
            add(Binding::bound, scope,
                alias->asname.empty() ? first_component(alias->name) : alias->asname);
        }
    }
    for (const std::uint32_t position : definitions_.positions_of(ps::StatementKind::ImportFrom)) {
        const std::uint32_t scope = function_scope(position);
        for (const ps::Alias* alias :
             walk_.nodes[position].statement().as<ps::ImportFrom>()->names) {
            if (alias->name != "*") {
                add(Binding::bound, scope, alias->asname.empty() ? alias->name : alias->asname);
            }
        }
    }
    // Grouped by scope (a counting sort), each group in the order found.
    starts_.assign(module_scope_ + 2, 0);
    // Counts go one slot too far on purpose, so the running sum turns them into start offsets.
    // With two functions and bindings in scopes 0, 2, 0, the counts are 0, 2, 0, 1 and the sums 0,
    // 2, 2, 3: scope 0 owns entries 0 and 1, scope 1 none, and the module entry 2.
    for (const Binding& binding : bindings_) {
        ++starts_[binding.scope + 1];
    }
    for (std::size_t scope = 1; scope < starts_.size(); ++scope) {
        starts_[scope] += starts_[scope - 1];
    }
    std::vector<Binding> grouped(bindings_.size());
    // A separate copy of the offsets is advanced while placing, because bindings_of still needs
    // starts_ unchanged afterwards.
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (const Binding& binding : bindings_) {
        grouped[next[binding.scope]++] = binding;
    }
    bindings_ = std::move(grouped);
    // Sized once, here, so that references handed out by ensure_local_scope are not invalidated by
    // a later growth.
    function_scopes_.resize(module_scope_);
}

const NameSet& Resolver::module_names() {
    if (!module_names_) {
        if (!gathered_) {
            gather();
        }
        NameSet names;
        for (const Binding& binding : bindings_of(module_scope_)) {
            // A `global` statement at module level adds no name by itself.
            if (binding.kind == Binding::bound) {
                names.insert(binding.name);
            }
        }
        module_names_ = std::move(names);
    }
    return *module_names_;
}

Resolver::Holding Resolver::holding(std::uint32_t position, std::string_view name) {
    const ShapeNode& node = walk_.nodes[position];
    const ps::FunctionDef* function =
        node.kind() == ShapeKind::statement ? node.statement().as<ps::FunctionDef>() : nullptr;
    if (function == nullptr) {
        const ps::Lambda* lambda =
            node.kind() == ShapeKind::expression ? node.expression().as<ps::Lambda>() : nullptr;
        // A lambda is answered from its parameters alone, without gathering.
        return lambda != nullptr && has_parameter(lambda->parameters, name) ? Holding::local
                                                                            : Holding::none;
    }
    // With no declaration anywhere in the module, nothing can take a parameter away from its
    // function.
    if (!declarations_ && has_parameter(function->parameters, name)) {
        return Holding::local;
    }
    if (!gathered_) {
        gather();
    }
    const std::span<const Binding> bindings = bindings_of(definitions_.function_row_at(position));
    // Long slices go through the kept sets, so repeated questions about a large function do not
    // rescan its bindings.
    if (bindings.size() > kScannedBindings) {
        const LocalScope& scope = ensure_local_scope(position);
        if (scope.global_names.contains(name) || scope.nonlocal_names.contains(name)) {
            return Holding::declared;
        }
        return scope.local_names.contains(name) ? Holding::local : Holding::none;
    }
    bool bound = false;
    for (const Binding& binding : bindings) {
        if (common::same_text(binding.name, name)) {
            if (binding.kind != Binding::bound) {
                return Holding::declared;
            }
            // The loop must not return here, since a declaration of the same name may still follow
            // and outranks the binding.
            bound = true;
        }
    }
    // The parameters are tried again only if the module has declarations; otherwise the early test
    // above has already ruled them out.
    return bound || (declarations_ && has_parameter(function->parameters, name)) ? Holding::local
                                                                                 : Holding::none;
}

const LocalScope& Resolver::ensure_local_scope(std::uint32_t position) {
    const ShapeNode& node = walk_.nodes[position];
    const ps::FunctionDef* function =
        node.kind() == ShapeKind::statement ? node.statement().as<ps::FunctionDef>() : nullptr;
    if (function == nullptr) {
        const auto found = other_scopes_.find(position);
        if (found != other_scopes_.end()) {
            return found->second;
        }
        LocalScope scope;
        if (node.kind() == ShapeKind::expression) {
            if (const auto* lambda = node.expression().as<ps::Lambda>()) {
                scope.local_names = argument_name_set(lambda->parameters);
            }
        }
        // Nodes that are neither function nor lambda get an entry with empty sets. References to
        // unordered_map elements survive a rehash, so earlier results stay valid.
        return other_scopes_.emplace(position, std::move(scope)).first->second;
    }
    if (!gathered_) {
        gather();
    }
    const std::uint32_t row = definitions_.function_row_at(position);
    // The slot exists only after gather has sized the list, hence the check above.
    std::optional<LocalScope>& kept = function_scopes_[row];
    if (kept) {
        return *kept;
    }
    LocalScope& scope = kept.emplace();
    for (const Binding& binding : bindings_of(row)) {
        switch (binding.kind) {
            case Binding::bound:
                scope.local_names.insert(binding.name);
                break;
            case Binding::global:
                scope.global_names.insert(binding.name);
                break;
            case Binding::nonlocal:
                scope.nonlocal_names.insert(binding.name);
                break;
        }
    }
    if (function->parameters != nullptr) {
        common::for_each_parameter(*function->parameters, [&scope](const ps::Parameter& parameter) {
            scope.local_names.insert(parameter.name);
        });
    }
    // Runs after both bindings and parameters are in. For `global x` followed by `x = 1`, x was
    // inserted as bound and is removed here, leaving it only in global_names.
    for (const NameSet* declared : {&scope.global_names, &scope.nonlocal_names}) {
        for (const std::string_view name : *declared) {
            scope.local_names.erase(name);
        }
    }
    return scope;
}

}  // namespace tovra::facts::mutations
