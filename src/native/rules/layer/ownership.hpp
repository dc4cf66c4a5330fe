#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "native/rules/layer/module_paths.hpp"

namespace tovra::native::rules::layer {

// Where a module path sits in a layered package: top package, domain path, the role folder it
// passes through and what lies below that.
struct Ownership {
    ModulePath domain_path;
    ModulePath remainder;
    std::optional<std::string> top_package;
    std::optional<std::string> owning_domain;  // the first element of the domain path
    std::optional<std::string> role;           // "_helpers" is read as "helpers"

    friend bool operator==(const Ownership&, const Ownership&) = default;
};

// Whether the name is one of the seven role folder names.
bool is_role_folder(std::string_view name) noexcept;

// The first role folder at index 1 or later splits the path; without one the module (or, for a
// package, nothing) is the remainder. An empty path has no top package.
Ownership classify(const ModulePath& parts, bool package_flag);

// Both have a top package and an owning domain, and both are equal.
bool same_domain(const Ownership& a, const Ownership& b);

// The role is one that other domains may import: all but "helpers".
bool public_surface(const Ownership& ownership);

}  // namespace tovra::native::rules::layer
