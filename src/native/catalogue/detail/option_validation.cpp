/*
 * Checks a request's options against its selected codes and the catalogue, and answers the first
 * mismatch as text.
 */
#include "native/catalogue/detail/option_validation.hpp"

#include <algorithm>

#include "native/catalogue/rule_catalogue.hpp"

namespace tovra::native::catalogue::detail {

std::optional<std::string> option_error(const rules::engine::RuleOptions& options,
                                        std::span<const std::string> codes) {
    for (const auto& [code, names] : options) {
        // Selection is tested before the option names, so an unselected rule is reported even when
        // its map is empty.
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
            return "Native options supplied for unselected rule " + code + ".";
        }
        for (const auto& [name, value] : names) {
            if (!declares_option(code, name)) {
                return "Native rule " + code + " does not declare option " + name +
                       "; option was not ignored.";
            }
        }
    }
    return std::nullopt;
}

}  // namespace tovra::native::catalogue::detail
