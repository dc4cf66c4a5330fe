#pragma once

#include <string_view>

namespace tovra::native::rules::role {

// "lib", "base", "misc", "util", "utils", "common", "shared", "helpers": directory names that say
// nothing about who owns the code.
bool is_generic_directory(std::string_view name) noexcept;

// File names reserved for role modules and package files.
bool is_reserved_module_file(std::string_view name) noexcept;

// The children a tool package may hold besides its role files ("main", "rules", "classes",
// "_helpers").
bool is_approved_tool_child(std::string_view name) noexcept;

}  // namespace tovra::native::rules::role
