/*
 * Holds the fixed name lists that the path rules consult and answers membership by exact,
 * case-sensitive comparison. The lists are compile-time arrays of views on string literals, so a
 * lookup allocates nothing and needs no set-up.
 */
#include "native/rules/role/path_name_sets.hpp"

#include <algorithm>
#include <array>

namespace tovra::native::rules::role {
namespace {

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, std::string_view name) noexcept {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The stated size must match the entries: too many do not compile, while too few leave empty views
// at the end, which would make an empty name a match.
constexpr std::array<std::string_view, 8> kGenericDirectories = {
    "lib", "base", "misc", "util", "utils", "common", "shared", "helpers"};

constexpr std::array<std::string_view, 8> kReservedModuleFiles = {
    "main.py",     "types.py",     "models.py",   "helpers.py",
    "classes.py",  "__init__.py",  "constants.py", "exceptions.py"};

constexpr std::array<std::string_view, 4> kApprovedToolChildren = {"main", "rules", "classes",
                                                                   "_helpers"};

}  // namespace

bool is_generic_directory(std::string_view name) noexcept {
    return is_one_of(kGenericDirectories, name);
}

bool is_reserved_module_file(std::string_view name) noexcept {
    return is_one_of(kReservedModuleFiles, name);
}

bool is_approved_tool_child(std::string_view name) noexcept {
    return is_one_of(kApprovedToolChildren, name);
}

}  // namespace tovra::native::rules::role
