/*
 * Checks the supplied options against the selected codes and each rule's declared options, and
 * returns the text of the first mismatch, or nothing when all fit. The maps are ordered, so the
 * same input reports the same error.
 */
#include "native/rules/engine/detail/option_validation.hpp"

#include <algorithm>

#include "native/rules/catalogue/rule_catalogue.hpp"

namespace tovra::native::rules::engine::detail {

std::optional<std::string> option_error(const RuleOptions& options,
                                        std::span<const std::string> codes) {
    for (const auto& [code, names] : options) {
        // Tested before the names, so an unselected code is an error even with no options under
        // it.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            return "Native options supplied for unselected rule " + code + ".";
        }
        for (const auto& [name, value] : names) {
            if (!catalogue::declares_option(code, name)) {
                return "Native rule " + code + " does not declare option " + name +
                       "; option was not ignored.";
            }
        }
    }
    return std::nullopt;
}

}  // namespace tovra::native::rules::engine::detail
