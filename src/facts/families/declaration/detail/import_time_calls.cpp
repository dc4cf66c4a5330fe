/*
 * Walks the module's statements recursively and records the calls that stand alone as statements
 * and would run on import. `visit_block` and `visit` call each other: one goes through a block in
 * order, the other decides by statement kind which inner blocks to enter. No conditions are
 * evaluated apart from recognising the guards, so a recorded call is one that may run, not one
 * that must.
 */
#include "facts/families/declaration/detail/rows.hpp"
#include "facts/naming/statements.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

namespace ps = python_syntax;

// The statements that run at import time, depth first in source order, over the statements alone
// (expressions hold none). Nesting is bounded by the levels of indentation the tokenizer allows.
class ImportTimeCalls {
  public:
    ImportTimeCalls(const ModuleSource& module, ModuleDeclarationRows& rows)
        : module_(module), rows_(rows) {}

    // Keeping the order of the block, and entering inner blocks in the order they are written, is
    // what gives the rows their source order.
    void visit_block(ps::NodeList<ps::Statement> block) {
        for (const ps::Statement* statement : block) {
            visit(*statement);
        }
    }

  private:
    // Nothing below a function definition or a call statement; of an `if` chain, the branches
    // whose test does not keep them from running at import time.
    void visit(const ps::Statement& statement) {
        switch (statement.kind) {
            case ps::StatementKind::Expr:
                // Only the outermost expression is tested: `setup()` is recorded and
                // `setup(load())` gives one row, while `x = setup()` is no expression statement
                // and gives none.
                if (statement.as<ps::ExpressionStatement>()->value->is<ps::Call>()) {
                    rows_.import_time_calls.push_back(module_.start(statement));
                }
                return;
            case ps::StatementKind::ClassDef:
                // A class body is executed when the class is defined, so its calls belong to the
                // import too.
                return visit_block(statement.as<ps::ClassDef>()->body);
            case ps::StatementKind::For: {
                const auto& loop = *statement.as<ps::For>();
                visit_block(loop.body);
                // The `else` block of a loop is entered as well, since it runs when the loop ends
                // without `break`.
                return visit_block(loop.orelse);
            }
            case ps::StatementKind::While: {
                const auto& loop = *statement.as<ps::While>();
                visit_block(loop.body);
                return visit_block(loop.orelse);
            }
            case ps::StatementKind::If: {
                const auto& branch = *statement.as<ps::If>();
                // A guard closes only its own body: for `if TYPE_CHECKING: a()` with `else: b()`,
                // `a()` is left out and `b()` is recorded.
                if (!naming::is_nonexecuting_guard(*branch.test)) {
                    visit_block(branch.body);
                }
                for (const ps::IfClause* clause : branch.clauses) {
                    // A clause without a test is the `else`; the null check must come first
                    // because the test is dereferenced after it.
                    if (clause->test == nullptr || !naming::is_nonexecuting_guard(*clause->test)) {
                        visit_block(clause->body);
                    }
                }
                return;
            }
            case ps::StatementKind::With:
                return visit_block(statement.as<ps::With>()->body);
            case ps::StatementKind::Match:
                // Which case matches is not known here, so all of them are entered.
                for (const ps::MatchCase* match_case : statement.as<ps::Match>()->cases) {
                    visit_block(match_case->body);
                }
                return;
            case ps::StatementKind::Try: {
                const auto& attempt = *statement.as<ps::Try>();
                // Body, handlers, `else` and `finally` are visited in the order Python's grammar
                // puts them.
                visit_block(attempt.body);
                for (const ps::ExceptHandler* handler : attempt.handlers) {
                    visit_block(handler->body);
                }
                visit_block(attempt.orelse);
                return visit_block(attempt.finalbody);
            }
            default:
                // Function definitions end here, which keeps the calls in their bodies out, as do
                // statements that hold no block.
                return;
        }
    }

    // Both members are references, so the module source and the rows must outlive the walker.
    const ModuleSource& module_;
    ModuleDeclarationRows& rows_;
};

}  // namespace

void collect_import_time_calls(const ModuleSource& module, ModuleDeclarationRows& rows) {
    ImportTimeCalls(module, rows).visit_block(module.module.body);
}

}  // namespace tovra::facts::families::declaration::detail
