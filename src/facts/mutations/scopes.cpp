#include "facts/mutations/scopes.hpp"

#include <vector>

#include "facts/common/function_lookups.hpp"
#include "facts/syntax/children.hpp"

namespace tovra::facts::mutations {
namespace {

namespace ps = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

// The name `import a.b.c` binds without `as`: its first component.
std::string_view first_component(std::string_view dotted) noexcept {
    return dotted.substr(0, dotted.find('.'));
}

// The lists a walk works in, kept by each thread from one walk to the next: a module has a walk
// per function, most of them short, and their lists would otherwise be allocated anew each time.
// A walk never starts another, so one set per thread serves every walk.
struct WalkLists {
    std::vector<ShapeNode> pending;
    syntax::ChildCollector children;
};

class MetadataWalk {
  public:
    MetadataWalk(ImportsBind imports, Walruses walruses)
        : imports_(imports), walruses_(walruses), pending_(lists().pending),
          children_(lists().children) {}

    ScopeMetadata run(ps::NodeList<ps::Statement> statements) {
        pending_.clear();
        for (const ps::Statement* statement : statements) {
            pending_.emplace_back(*statement);
        }
        while (!pending_.empty()) {
            const ShapeNode node = pending_.back();
            pending_.pop_back();
            if (visit(node) && !syntax::ChildCollector::is_leaf(node)) {
                children_.clear();
                children_.collect(node);
                pending_.insert(pending_.end(), children_.begin(), children_.end());
            }
        }
        return std::move(found_);
    }

  private:
    // Takes what the node binds or declares; whether what lies below it is looked at.
    bool visit(const ShapeNode& node) {
        switch (node.kind()) {
            case ShapeKind::statement:
                return visit(node.statement());
            case ShapeKind::expression:
                return visit(node.expression());
            case ShapeKind::except_handler:
                if (!node.except_handler().name.empty()) {
                    found_.bindings.insert(node.except_handler().name);
                }
                return true;
            case ShapeKind::generator_argument:
                return false;
            default:
                return true;
        }
    }

    bool visit(const ps::Statement& statement) {
        if (const auto* function = statement.as<ps::FunctionDef>()) {
            found_.bindings.insert(function->name);
            return false;
        }
        if (const auto* definition = statement.as<ps::ClassDef>()) {
            found_.bindings.insert(definition->name);
            return false;
        }
        if (const auto* declaration = statement.as<ps::Global>()) {
            found_.global_names.insert(declaration->names.begin(), declaration->names.end());
        } else if (const auto* declaration = statement.as<ps::Nonlocal>()) {
            found_.nonlocal_names.insert(declaration->names.begin(), declaration->names.end());
        } else if (imports_ == ImportsBind::no) {
            return true;
        } else if (const auto* import = statement.as<ps::Import>()) {
            for (const ps::Alias* alias : import->names) {
                found_.bindings.insert(alias->asname.empty() ? first_component(alias->name)
                                                             : alias->asname);
            }
        } else if (const auto* import = statement.as<ps::ImportFrom>()) {
            for (const ps::Alias* alias : import->names) {
                if (alias->name != "*") {
                    found_.bindings.insert(alias->asname.empty() ? alias->name : alias->asname);
                }
            }
        }
        return true;
    }

    bool visit(const ps::Expression& expression) {
        switch (expression.kind) {
            case ps::ExpressionKind::Name:
                if (expression.context != ps::ExpressionContext::load) {
                    found_.bindings.insert(expression.as<ps::Name>()->id);
                }
                return false;
            case ps::ExpressionKind::Lambda:
            case ps::ExpressionKind::ListComp:
            case ps::ExpressionKind::SetComp:
            case ps::ExpressionKind::DictComp:
            case ps::ExpressionKind::GeneratorExp:
                return false;
            default:
                // Without a walrus, nothing below an expression read is stored or deleted.
                return walruses_ == Walruses::possible ||
                       expression.context != ps::ExpressionContext::load;
        }
    }

    static WalkLists& lists() {
        thread_local WalkLists kept;
        return kept;
    }

    const ImportsBind imports_;
    const Walruses walruses_;
    ScopeMetadata found_;
    std::vector<ShapeNode>& pending_;
    syntax::ChildCollector& children_;
};

NameSet argument_name_set(const ps::Parameters* parameters) {
    NameSet names;
    if (parameters != nullptr) {
        for (const std::string_view name : common::argument_names(*parameters)) {
            names.insert(name);
        }
    }
    return names;
}

}  // namespace

ScopeMetadata scope_metadata(ps::NodeList<ps::Statement> statements, ImportsBind imports,
                             Walruses walruses) {
    return MetadataWalk(imports, walruses).run(statements);
}

LocalScope function_local_bindings(const ps::FunctionDef& function, Walruses walruses) {
    ScopeMetadata body = scope_metadata(function.body, ImportsBind::yes, walruses);
    LocalScope scope{std::move(body.bindings), std::move(body.global_names),
                     std::move(body.nonlocal_names)};
    if (function.parameters != nullptr) {
        for (const std::string_view name : common::argument_names(*function.parameters)) {
            scope.local_names.insert(name);
        }
    }
    for (const NameSet* declared : {&scope.global_names, &scope.nonlocal_names}) {
        for (const std::string_view name : *declared) {
            scope.local_names.erase(name);
        }
    }
    return scope;
}

Resolver::Resolver(const syntax::NodesWithParents& walk, const ps::Module& module,
                   Walruses walruses)
    : walk_(walk), module_(module), walruses_(walruses) {}

const NameSet& Resolver::module_names() {
    if (!module_names_) {
        module_names_ = scope_metadata(module_.body, ImportsBind::no, walruses_).bindings;
    }
    return *module_names_;
}

const LocalScope& Resolver::ensure_local_scope(std::uint32_t position) {
    const auto found = scopes_.find(position);
    if (found != scopes_.end()) {
        return found->second;
    }
    LocalScope scope;
    const ShapeNode& node = walk_.nodes[position];
    if (node.kind() == ShapeKind::statement) {
        if (const auto* function = node.statement().as<ps::FunctionDef>()) {
            scope = function_local_bindings(*function, walruses_);
        }
    } else if (node.kind() == ShapeKind::expression) {
        if (const auto* lambda = node.expression().as<ps::Lambda>()) {
            scope.local_names = argument_name_set(lambda->parameters);
        }
    }
    return scopes_.emplace(position, std::move(scope)).first->second;
}

}  // namespace tovra::facts::mutations
