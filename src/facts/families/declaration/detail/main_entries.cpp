/*
 * Gathers two separate facts about `main`: the names a module imports from a module whose dotted
 * path contains `main`, and the calls made inside its own function of that name. Both look for
 * their starting point only among top-level statements, so an import or a `main` placed under an
 * `if` is not seen.
 */
#include <string_view>

#include "facts/families/declaration/detail/rows.hpp"
#include "facts/syntax/breadth.hpp"

namespace tovra::facts::families::declaration::detail {
namespace {

// Whether one of the dotted pieces of `module` is `main` (`main`, `.main`, `app.main.cli`).
bool has_main_piece(std::string_view module) {
    // Compares whole pieces and drops the leading one each round: `app.main.cli` fails on `app`,
    // then matches `main`. `domain` has no dot and does not match, and an empty path ends in false
    // on the first round.
    while (true) {
        const std::size_t dot = module.find('.');
        // Without a further dot, `dot` is `npos` and the substring is all that remains, so the
        // last piece is compared too.
        if (module.substr(0, dot) == "main") {
            return true;
        }
        if (dot == std::string_view::npos) {
            return false;
        }
        module.remove_prefix(dot + 1);
    }
}

const python_syntax::FunctionDef* main_function(const python_syntax::Module& module) {
    for (const python_syntax::Statement* statement : module.body) {
        const auto* function = statement->as<python_syntax::FunctionDef>();
        if (function != nullptr && function->name == "main") {
            return function;
        }
    }
    return nullptr;
}

NamedCallRow call_row(const python_syntax::Call& call, const python_syntax::Expression& expression,
                      const ModuleSource& module) {
    NamedCallRow row;
    if (const auto* name = call.func->as<python_syntax::Name>()) {
        // For any other callee, such as `app.run()`, `callee` stays unset and the row only gives
        // the position.
        row.callee = std::string(name->id);
    }
    const LinePosition at = module.start(expression);
    row.line = at.line;
    row.column = at.column;
    return row;
}

}  // namespace

std::vector<std::string> imported_main_entry_names(const python_syntax::Module& module) {
    std::vector<std::string> names;
    for (const python_syntax::Statement* statement : module.body) {
        const auto* import = statement->as<python_syntax::ImportFrom>();
        if (import == nullptr || !has_main_piece(import->module)) {
            continue;
        }
        for (const python_syntax::Alias* alias : import->names) {
            // The bound name is the one after `as` if there is one: `from app.main import run as
            // go` gives `go`, not `run`.
            names.emplace_back(alias->asname.empty() ? alias->name : alias->asname);
        }
    }
    return names;
}

std::vector<NamedCallRow> main_call_rows(const ModuleSource& module) {
    const python_syntax::FunctionDef* function = main_function(module.module);
    if (function == nullptr) {
        return {};
    }
    std::vector<NamedCallRow> calls;
    // Breadth first puts an outer call before its arguments: `run(load())` gives the row for `run`
    // before the one for `load`.
    for (const syntax::ShapeNode& node : syntax::breadth_first_from(syntax::ShapeNode(*function))) {
        if (node.kind() == syntax::ShapeKind::expression) {
            if (const auto* call = node.expression().as<python_syntax::Call>()) {
                calls.push_back(call_row(*call, node.expression(), module));
            }
        }
    }
    return calls;
}

}  // namespace tovra::facts::families::declaration::detail
