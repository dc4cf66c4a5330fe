/*
 * Sorts execution targets into groups and ranks the members of a group. owner_key turns a target
 * and an anchor into a string, and targets with equal strings belong together; anchor_key then
 * gives each member a rank for choosing the owner. Both work from the target's path and module
 * parts alone and keep no state. Module parts include the file name as the last part, which the
 * level checks count on.
 */
#include "native/batch/detail/owner_keys.hpp"

#include <array>
#include <utility>

namespace tovra::native::batch::detail {
namespace {

constexpr std::string_view kInitializer = "__init__.py";

// Judges by the suffix alone, so a directory whose name ends in ".py" also counts as a file.
bool is_file_name(std::string_view part) {
    return part.ends_with(".py");
}

bool is_role_directory(std::string_view part) {
    return part == "main" || part == "classes" || part == "_helpers";
}

// The text before the path's last "/", or "." when it has none.
std::string_view directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // "a/b/c.py" gives "a/b", "c.py" gives "." and "/c.py" gives an empty text.
    return slash == std::string_view::npos ? std::string_view(".") : path.substr(0, slash);
}

std::string join_fields(std::initializer_list<std::string_view> fields) {
    std::size_t size = 0;
    for (const std::string_view field : fields) {
        size += field.size() + 1;
    }
    std::string key;
    key.reserve(size);
    for (const std::string_view field : fields) {
        // The NUL keeps field borders visible: "ab", "c" and "a", "bc" would otherwise give the
        // same key.
        key.append(field).push_back('\0');
    }
    // Drops the NUL after the last field. The list must not be empty, since pop_back on an empty
    // string is undefined.
    key.pop_back();
    return key;
}

// Whether the target is the package initialiser at the level of the anchor's groups.
bool at_level(const ExecutionTarget& target, Anchor anchor) {
    const auto& parts = target.module_parts;
    if (parts.empty() || parts.back() != kInitializer) {
        return false;
    }
    // The count includes "__init__.py" itself: one part lies in the scope root, two in a domain
    // ("billing", "__init__.py"), three in a subdomain.
    switch (anchor) {
        case Anchor::scope:
            return parts.size() == 1;
        case Anchor::domain:
            return parts.size() == 2;
        case Anchor::subdomain:
            return parts.size() == 3;
        case Anchor::leaf:
            // A leaf group is a subdomain where there is one, otherwise the domain. "billing",
            // "main", "__init__.py" has no subdomain and three parts, so it is not at the level.
            return target_subdomain(target) ? parts.size() == 3 && !is_file_name(parts[0])
                                            : parts.size() == 2;
        case Anchor::package:
            // Package groups are made by directory, so an initialiser lies at its own group's
            // level at whatever depth.
            return true;
        case Anchor::file:
        case Anchor::project:
        case Anchor::unknown:
            return false;
    }
    return false;
}

}  // namespace

Anchor parse_anchor(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Anchor>, 7> kNames = {{
        {"file", Anchor::file},
        {"leaf", Anchor::leaf},
        {"scope", Anchor::scope},
        {"domain", Anchor::domain},
        {"subdomain", Anchor::subdomain},
        {"package", Anchor::package},
        {"project", Anchor::project},
    }};
    for (const auto& [text, anchor] : kNames) {
        if (text == name) {
            return anchor;
        }
    }
    return Anchor::unknown;
}

std::optional<std::string_view> target_domain(const ExecutionTarget& target) {
    const auto& parts = target.module_parts;
    // The emptiness test must precede the access to parts[0]. A lone "__init__.py" has no domain.
    if (parts.empty() || is_file_name(parts[0])) {
        return std::nullopt;
    }
    // This is a view, so the text behind the target's parts must outlive it.
    return parts[0];
}

std::optional<std::string_view> target_subdomain(const ExecutionTarget& target) {
    const auto& parts = target.module_parts;
    // "billing", "main", "x.py" yields nothing, as a role directory does not form a subdomain.
    if (parts.size() < 2 || is_file_name(parts[1]) || is_role_directory(parts[1])) {
        return std::nullopt;
    }
    return parts[1];
}

std::optional<std::string> owner_key(const ExecutionTarget& target, Anchor anchor) {
    const auto domain = target_domain(target);
    const auto subdomain = target_subdomain(target);
    switch (anchor) {
        case Anchor::file:
            return join_fields({"file", target.path});
        case Anchor::leaf:
            if (!domain) {
                return std::nullopt;
            }
            // Without a subdomain the last field stays empty, so "billing", "a.py" and "billing",
            // "main", "b.py" share one leaf group.
            return join_fields(
                {"leaf", target.scope, target.root, *domain, subdomain.value_or("")});
        case Anchor::scope:
            return join_fields({"scope", target.scope, target.root});
        case Anchor::domain:
            if (!domain) {
                return std::nullopt;
            }
            return join_fields({"domain", target.scope, target.root, *domain});
        case Anchor::subdomain:
            if (!subdomain) {
                return std::nullopt;
            }
            return join_fields(
                {"subdomain", target.scope, target.root, domain.value_or(""), *subdomain});
        case Anchor::package:
            return join_fields({"package", directory_of(target.path)});
        case Anchor::project:
            // One constant key puts all targets into a single group.
            return std::string("project");
        case Anchor::unknown:
            return std::nullopt;
    }
    return std::nullopt;
}

AnchorKey anchor_key(const ExecutionTarget& target, Anchor anchor) {
    // The level test is negated because false orders before true and the smallest key wins. Under
    // the domain anchor, "billing", "__init__.py" ranks as (false, 2), ahead of "billing", "a.py"
    // with (true, 2). The path is held as a view, so the key must not outlive its text.
    return AnchorKey{!at_level(target, anchor), target.module_parts.size(), target.path};
}

}  // namespace tovra::native::batch::detail
