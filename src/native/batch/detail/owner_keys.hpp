#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "native/batch/models.hpp"
#include "native/batch/types.hpp"

namespace tovra::native::batch::detail {

// The anchor of that name; `unknown` for any other text.
Anchor parse_anchor(std::string_view name);

// The first module part, unless it is a file directly in the scope root (ends with ".py").
std::optional<std::string_view> target_domain(const ExecutionTarget& target);

// The second module part, unless it is a file or a role directory ("main", "classes",
// "_helpers").
std::optional<std::string_view> target_subdomain(const ExecutionTarget& target);

// The key of the group the target joins under the anchor, its fields joined by NUL characters;
// nothing when the target lacks what the key needs (a domain for "leaf" and "domain", a
// subdomain for "subdomain") or the anchor is unknown.
std::optional<std::string> owner_key(const ExecutionTarget& target, Anchor anchor);

// What picks a group's owner: the smallest key wins. A member at the group's own level (the
// package initialiser of the group's directory) comes first, then fewer module parts, then the
// path in byte order.
struct AnchorKey {
    bool not_at_level;
    std::size_t part_count;
    std::string_view path;

    auto operator<=>(const AnchorKey&) const = default;
};

AnchorKey anchor_key(const ExecutionTarget& target, Anchor anchor);

}  // namespace tovra::native::batch::detail
