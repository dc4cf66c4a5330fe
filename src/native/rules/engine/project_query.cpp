/*
 * Joins the three fields of a question into its lookup key.
 */
#include "native/rules/engine/project_query.hpp"

namespace tovra::native::rules::engine {

std::string NativeProjectQuery::key() const {
    std::string key;
    // The extra 2 is for the NUL separators.
    key.reserve(operation.size() + path.size() + argument.size() + 2);
    key.append(operation).push_back('\0');
    key.append(path).push_back('\0');
    key.append(argument);
    return key;
}

}  // namespace tovra::native::rules::engine
