#include "facts/families/annotation/detail/indexed.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "facts/common/function_lookups.hpp"
#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/detail/scope.hpp"
#include "facts/families/annotation/detail/variables.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/syntax/spans.hpp"

namespace tovra::facts::families::annotation::detail {
namespace {

namespace ps = platform::python_syntax;

// Calls `visit(parameter)` for each parameter in the order of the rows: positional-only,
// regular, keyword-only, then `*args`, then `**kwargs`.
template <class Visit>
void for_each_parameter(const ps::FunctionDef& function, Visit visit) {
    const ps::Parameters& parameters = *function.parameters;
    for (const auto list : {parameters.posonly, parameters.args, parameters.kwonly}) {
        for (const ps::Parameter* parameter : list) {
            visit(*parameter);
        }
    }
    for (const ps::Parameter* parameter : {parameters.vararg, parameters.kwarg}) {
        if (parameter != nullptr) {
            visit(*parameter);
        }
    }
}

// The kinds of statement that FunctionRows::visit does something with.
constexpr auto kRowStatementKinds = [] {
    std::array<bool, 256> visited{};  // by the kind's value
    for (const ps::StatementKind kind :
         {ps::StatementKind::FunctionDef, ps::StatementKind::ClassDef, ps::StatementKind::Assign,
          ps::StatementKind::AugAssign, ps::StatementKind::AnnAssign, ps::StatementKind::For,
          ps::StatementKind::While, ps::StatementKind::If, ps::StatementKind::With,
          ps::StatementKind::Match, ps::StatementKind::Try}) {
        visited[static_cast<std::size_t>(kind)] = true;
    }
    return visited;
}();

// The statements of the module in source order, each block where it stands, with a scope per
// function around the statement: a function's rows (its signature, then its locals) come as its
// statements do, and those of a nested function before the rest of the function around it.
class FunctionRows {
  public:
    FunctionRows(const positions::LineLocator& lines, std::string_view source,
                 const DeclaredNames& declared, AnnotationRows& rows)
        : source_(source), rows_(rows), lines_(lines), declared_(declared) {}

    void add(const ps::Module& module) { visit_block(module.body, {}); }

  private:
    // Where a statement stands: the number of functions around it, whether a class is among its
    // ancestors, and the class whose body holds it directly, if any.
    struct Place {
        std::size_t functions = 0;
        bool in_class = false;
        const ps::ClassDef* owner = nullptr;
    };

    void visit_block(ps::NodeList<ps::Statement> block, const Place& place) {
        for (const ps::Statement* statement : block) {
            if (kRowStatementKinds[static_cast<std::size_t>(statement->kind)]) {
                visit(*statement, place);
            }
        }
    }

    // The blocks of a compound statement, in source order, none of them a class body.
    void visit_nested(ps::NodeList<ps::Statement> block, const Place& place) {
        visit_block(block, {place.functions, place.in_class, nullptr});
    }

    void visit(const ps::Statement& statement, const Place& place) {
        switch (statement.kind) {
            case ps::StatementKind::FunctionDef:
                return visit_function(*statement.as<ps::FunctionDef>(), place);
            case ps::StatementKind::ClassDef: {
                const auto& definition = *statement.as<ps::ClassDef>();
                return visit_body(definition, definition.body,
                                  {place.functions, true, &definition});
            }
            case ps::StatementKind::Assign:
            case ps::StatementKind::AugAssign:
            case ps::StatementKind::AnnAssign:
                return visit_assignment(statement, place);
            case ps::StatementKind::For: {
                const auto& loop = *statement.as<ps::For>();
                visit_nested(loop.body, place);
                return visit_nested(loop.orelse, place);
            }
            case ps::StatementKind::While: {
                const auto& loop = *statement.as<ps::While>();
                visit_nested(loop.body, place);
                return visit_nested(loop.orelse, place);
            }
            case ps::StatementKind::If: {
                const auto& branch = *statement.as<ps::If>();
                visit_nested(branch.body, place);
                for (const ps::IfClause* clause : branch.clauses) {
                    visit_nested(clause->body, place);
                }
                return;
            }
            case ps::StatementKind::With:
                return visit_nested(statement.as<ps::With>()->body, place);
            case ps::StatementKind::Match:
                for (const ps::MatchCase* match_case : statement.as<ps::Match>()->cases) {
                    visit_nested(match_case->body, place);
                }
                return;
            case ps::StatementKind::Try: {
                const auto& attempt = *statement.as<ps::Try>();
                visit_nested(attempt.body, place);
                for (const ps::ExceptHandler* handler : attempt.handlers) {
                    visit_nested(handler->body, place);
                }
                visit_nested(attempt.orelse, place);
                return visit_nested(attempt.finalbody, place);
            }
            default:
                return;
        }
    }

    // A function's signature rows, then its body against a scope of its own, which starts with
    // its annotated parameters and those named `self` or `cls`.
    void visit_function(const ps::FunctionDef& function, const Place& place) {
        if (scopes_.size() <= place.functions) {
            scopes_.resize(place.functions + 1);
        }
        Scope& scope = scopes_[place.functions];
        scope.clear();
        const ps::Parameter* exempt =
            place.in_class ? common::receiver_parameter(*function.parameters) : nullptr;
        for_each_parameter(function, [&](const ps::Parameter& parameter) {
            if (parameter.annotation != nullptr) {
                scope.declare(parameter.name);
                return;
            }
            if (common::is_receiver_name(parameter.name)) {
                scope.declare(parameter.name);
            }
            if (&parameter != exempt) {
                const auto at = start(parameter.range.start);
                rows_.parameters.push_back({parameter.name, at.line, at.column});
            }
        });
        if (function.returns == nullptr) {
            // A decorated definition stands at its keyword.
            const auto at = start(function.keyword_start);
            rows_.returns.push_back({function.name, at.line, at.column});
        }
        visit_body(function, function.body, {place.functions + 1, place.in_class, nullptr});
    }

    // An assignment counts in the scope of the function around it, anywhere in its body, nested
    // blocks and classes included, except written directly in a class body, where a plain
    // assignment is an attribute and an annotated one declares its name only outside an
    // enumeration. A plain assignment to a name that the innermost function or class around it
    // declares `global` or `nonlocal` binds no local.
    void visit_assignment(const ps::Statement& statement, const Place& place) {
        if (place.functions == 0) {
            return;
        }
        const bool annotated = statement.kind == ps::StatementKind::AnnAssign;
        if (place.owner != nullptr && (!annotated || is_enum_class(*place.owner))) {
            return;
        }
        Scope& scope = scopes_[place.functions - 1];
        if (annotated) {
            if (const auto* name = statement.as<ps::AnnAssign>()->target->as<ps::Name>()) {
                scope.declare(name->id);
            }
            return;
        }
        // Whether the value is a literal, asked once a target makes a row.
        int literal = -1;
        std::span<const ps::Expression* const> targets;
        if (const auto* assign = statement.as<ps::Assign>()) {
            targets = assign->targets;
        } else {
            targets = {&statement.as<ps::AugAssign>()->target, 1};
        }
        for (const ps::Expression* target : targets) {
            const auto* name = target->as<ps::Name>();
            if (name == nullptr || name->id == "_" ||
                (binder_ != nullptr && declared_.declares(*binder_, name->id)) ||
                !scope.declare(name->id)) {
                continue;
            }
            if (literal < 0) {
                literal = is_literal_assignment(statement) ? 1 : 0;
            }
            const auto at = start(name->range.start);
            rows_.locals.push_back({name->id, at.line, at.column, literal == 1});
        }
    }

    // The body of a function or class, whose declarations count for the statements in it.
    void visit_body(const ps::Statement& definition, ps::NodeList<ps::Statement> body,
                    const Place& place) {
        const ps::Statement* outer = binder_;
        binder_ = declared_.of(definition).empty() ? nullptr : &definition;
        visit_block(body, place);
        binder_ = outer;
    }

    // Where a node that starts at byte `start` stands, as syntax::start_of tells it.
    positions::LinePosition start(std::uint32_t start) const noexcept {
        return lines_.locate(std::min<std::uint64_t>(start, source_.size()));
    }

    std::string_view source_;
    AnnotationRows& rows_;
    const positions::LineLocator& lines_;
    const DeclaredNames& declared_;
    // The innermost function or class around the statement visited when it declares names
    // `global` or `nonlocal`, else null.
    const ps::Statement* binder_ = nullptr;
    // The scope of each function around the statement visited, outermost first (kept with their
    // memory for the next functions).
    std::vector<Scope> scopes_;
};

}  // namespace

void indexed_function_rows(const ps::Module& module, const positions::LineLocator& lines,
                           std::string_view source, const DeclaredNames& declared,
                           AnnotationRows& rows) {
    FunctionRows(lines, source, declared, rows).add(module);
}

}  // namespace tovra::facts::families::annotation::detail
