/*
 * Looks for folders with generic names on the path of a root or test module and reports one
 * finding for each. Test paths are first stripped of their leading folders, so that they are
 * judged by what lies below.
 */
#include "native/dagster/boundaries/runtime_package_owner.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace tovra::native::dagster::boundaries {
namespace {

constexpr std::string_view kGenericFolders[] = {"helpers", "common", "shared", "base",
                                                "misc",    "util",   "lib"};

bool generic_folder(std::string_view name, std::size_t index) {
    return std::find(std::begin(kGenericFolders), std::end(kGenericFolders), name) !=
               std::end(kGenericFolders) ||
           (name == "utils" && index != 0);
}

}  // namespace

rules::engine::RuleStatus runtime_package_owner(const rules::engine::RuleCall& call,
                                                rules::engine::Findings& findings) {
    const auto& context = call.context;
    const bool test = context.scope == "test";
    if ((context.scope != "root" && !test) || context.module_parts.empty()) {
        return {};
    }
    // The last part is left out of the folders. The subtraction cannot wrap, because empty parts
    // have returned above.
    std::span<const std::string> folders(context.module_parts.data(),
                                         context.module_parts.size() - 1);
    if (test && !folders.empty()) {
        folders = folders.subspan(1);
        // For package `pkg`, the test folders `unit`, `pkg`, `utils` shrink to `utils` at index 0,
        // which is accepted.
        if (!folders.empty() && folders.front() == context.package) {
            folders = folders.subspan(1);
        }
    }
    for (std::size_t index = 0; index < folders.size(); ++index) {
        if (generic_folder(folders[index], index)) {
            findings.push_back(rules::engine::location_fault(call.code, 1, 0));
        }
    }
    return {};
}

}  // namespace tovra::native::dagster::boundaries
