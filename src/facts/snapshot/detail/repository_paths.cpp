/*
 * Splits paths into component views and builds the containment checks, relative values and
 * canonical targets on those lists. Comparing whole components means "/repo" is not taken as the
 * start of "/repository". The comparison is lexical: links are not followed and ".." stays an
 * ordinary component. The views point into the string that was split, so that string must outlive
 * them.
 */
#include "facts/snapshot/detail/repository_paths.hpp"

#include <algorithm>

#include "platform/files/list_directory.hpp"
#include "platform/files/path_status.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::facts::snapshot::detail {
namespace {

namespace files = platform::files;

// The path made of these components (the inverse of path_components).
std::string path_of(const std::vector<std::string_view>& components) {
    std::string path;
    for (const std::string_view component : components) {
        // The root component already ends in a slash, so "/", "r", "a" gives "/r/a" and not
        // "//r/a".
        if (!path.empty() && path.back() != '/') {
            path.push_back('/');
        }
        path.append(component);
    }
    return path;
}

// With Links::refuse the status describes the link itself. resolve_target asks only after
// canonical resolution has failed, so a link found here is one that leads nowhere.
bool is_dangling_link(const std::string& path) {
    const auto status = files::path_status(path, files::Links::refuse);
    return status && status.value().type == files::EntryType::symlink;
}

}  // namespace

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> components;
    std::size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        components.push_back(path.substr(0, 1));
        start = 1;
    }
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            slash = path.size();
        }
        const std::string_view name = path.substr(start, slash - start);
        // A leading "." survives only in first place: "./a" gives ".", "a", while "/./a" gives
        // "/", "a".
        if (!name.empty() && (name != "." || components.empty())) {
            components.push_back(name);
        }
        start = slash + 1;
    }
    return components;
}

std::optional<std::vector<std::string_view>> components_below(std::string_view base,
                                                              std::string_view path) {
    const auto prefix = path_components(base);
    auto components = path_components(path);
    // The size test must come first, because std::equal would otherwise read past the end of a
    // shorter path.
    if (components.size() < prefix.size() ||
        !std::equal(prefix.begin(), prefix.end(), components.begin())) {
        return std::nullopt;
    }
    components.erase(components.begin(),
                     components.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
    return components;
}

std::optional<std::string> repository_relative_value(std::string_view root, std::string_view path) {
    const auto below = components_below(root, path);
    if (!below) {
        return std::nullopt;
    }
    if (below->empty()) {
        return ".";
    }
    std::string value;
    for (const std::string_view component : *below) {
        if (!platform::text::is_valid_utf8(component)) {
            return std::nullopt;
        }
        if (!value.empty()) {
            value.push_back('/');
        }
        value.append(component);
    }
    return value;
}

std::optional<std::vector<std::string>> root_relative_parts(std::string_view root,
                                                            std::string_view canonical) {
    const auto below = components_below(root, canonical);
    if (!below) {
        return std::nullopt;
    }
    return std::vector<std::string>(below->begin(), below->end());
}

std::optional<std::string> join_query_path(std::string_view root, std::string_view query_path) {
    if (!query_path.empty() && query_path[0] == '/') {
        return std::nullopt;
    }
    if (query_path.empty()) {
        return std::string(root);
    }
    return files::join_path(root, query_path);
}

std::optional<std::string> resolve_target(const std::string& target,
                                          ResolvedDirectories* directories) {
    std::string current = target;
    std::vector<std::string> missing;  // innermost first
    for (;;) {
        if (auto canonical = directories != nullptr ? directories->canonical_path(current)
                                                    : files::canonical_path(current)) {
            // The names were gathered from the end backwards. For "/r/a/b/c" where only "/r/a"
            // exists, the list is "c", "b", and reading it in reverse appends "b" and then "c".
            for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
                *canonical = files::join_path(*canonical, *name);
            }
            return canonical;
        }
        // Tested before the name is dropped; otherwise the link would pass for a missing name and
        // the result would lie beside it, not where it points.
        if (is_dangling_link(current)) {
            return std::nullopt;
        }
        auto components = path_components(current);
        if (components.empty() || components.back() == "/" || components.back() == "..") {
            return std::nullopt;
        }
        // The components are views into current, so the name is copied out before current is
        // replaced.
        missing.emplace_back(components.back());
        components.pop_back();
        current = path_of(components);
    }
}

}  // namespace tovra::facts::snapshot::detail
