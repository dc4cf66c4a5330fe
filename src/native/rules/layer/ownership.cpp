/*
 * Splits a module path into top package, domain path, role and remainder, and answers the
 * questions the boundary rules ask about the result. Everything hangs on where the first role
 * folder sits; without one, the caller's package flag decides whether the last component belongs
 * to the domain path. Paths too short to have a domain leave the owning domain unset, and the
 * comparisons treat that as no match.
 */
#include "native/rules/layer/ownership.hpp"

#include <algorithm>
#include <array>

namespace tovra::native::rules::layer {
namespace {

constexpr std::array<std::string_view, 7> kRoleFolders = {
    "main", "types", "models", "classes", "_helpers", "constants", "exceptions"};

// Compared with the role as classify stores it, not with the folder name.
constexpr std::array<std::string_view, 6> kPublicRoles = {"main",    "types",     "models",
                                                          "classes", "constants", "exceptions"};

std::size_t first_role_index(const ModulePath& parts) {
    // Starts at 1 so that a top package that happens to be called "main" or "types" is not taken
    // for a role folder.
    for (std::size_t k = 1; k < parts.size(); ++k) {
        if (is_role_folder(parts[k])) {
            return k;
        }
    }
    return parts.size();
}

}  // namespace

bool is_role_folder(std::string_view name) noexcept {
    return std::find(kRoleFolders.begin(), kRoleFolders.end(), name) != kRoleFolders.end();
}

Ownership classify(const ModulePath& parts, bool package_flag) {
    Ownership ownership;
    if (parts.empty()) {
        return ownership;
    }
    ownership.top_package = parts.front();
    const std::size_t role_index = first_role_index(parts);
    std::size_t domain_end = 0;
    std::size_t remainder_start = 0;
    // pkg.billing.tax.models.invoice has its role at index 3: domain path billing, tax; role
    // models; remainder invoice.
    if (role_index < parts.size()) {
        const std::string& role = parts[role_index];
        ownership.role = role == "_helpers" ? std::string("helpers") : role;
        domain_end = role_index;
        remainder_start = role_index + 1;
    } else {
        // pkg.billing.rates splits at 2 as a module (domain billing, remainder rates) and at 3 as
        // a package (domain billing, rates). The lower bound of 1 keeps a lone top package out of
        // the remainder and the range below valid.
        const std::size_t split = package_flag ? parts.size() : std::max<std::size_t>(parts.size() - 1, 1);
        domain_end = split;
        remainder_start = split;
    }
    ownership.domain_path.assign(parts.begin() + 1, parts.begin() + domain_end);
    ownership.remainder.assign(parts.begin() + remainder_start, parts.end());
    if (!ownership.domain_path.empty()) {
        ownership.owning_domain = ownership.domain_path.front();
    }
    return ownership;
}

bool same_domain(const Ownership& a, const Ownership& b) {
    // Two modules without an owning domain are not in the same domain, even under one top package.
    return a.top_package && a.owning_domain && b.top_package && b.owning_domain &&
           *a.top_package == *b.top_package && *a.owning_domain == *b.owning_domain;
}

bool public_surface(const Ownership& ownership) {
    return ownership.role && std::find(kPublicRoles.begin(), kPublicRoles.end(),
                                       *ownership.role) != kPublicRoles.end();
}

}  // namespace tovra::native::rules::layer
