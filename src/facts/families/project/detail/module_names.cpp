/*
 * Finds the call in a statement that does nothing else, `f()` or `await f()`; any other statement,
 * such as `x = f()`, gives null.
 */
#include "facts/families/project/detail/module_names.hpp"

namespace tovra::facts::families::project::detail {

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

}  // namespace tovra::facts::families::project::detail
