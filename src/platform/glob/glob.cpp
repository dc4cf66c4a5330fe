#include "platform/glob/glob.hpp"

#include <utility>

#include "platform/glob/alternatives.hpp"
#include "platform/glob/component_match.hpp"
#include "platform/glob/pattern_tokens.hpp"

namespace tovra::platform::glob {
namespace {

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

}  // namespace

result::Result<Glob, GlobError> Glob::compile(std::string_view pattern) {
    auto tokenized = tokenize_pattern(pattern);
    if (!tokenized) {
        return result::failure(std::move(tokenized).error());
    }
    auto alternatives = expand_alternatives(pattern, tokenized.value().tokens);
    if (!alternatives) {
        return result::failure(std::move(alternatives).error());
    }
    return Glob(std::move(alternatives).value(), std::move(tokenized.value().classes));
}

bool Glob::matches(std::string_view path) const {
    std::vector<std::string_view> parts;  // split only when a "**" needs it
    for (const Alternative& alternative : alternatives_) {
        if (!alternative.has_globstar) {
            if (matches_in_step(alternative, path)) {
                return true;
            }
            continue;
        }
        if (parts.empty()) {
            parts = split_path(path);
        }
        if (matches_across(alternative, parts, Depth::whole_path)) {
            return true;
        }
    }
    return false;
}

bool Glob::matches_at_any_depth(std::string_view path) const {
    const std::vector<std::string_view> parts = split_path(path);
    for (const Alternative& alternative : alternatives_) {
        if (matches_across(alternative, parts, Depth::any)) {
            return true;
        }
    }
    return false;
}

// Without "**" the path has exactly one component per pattern component.
bool Glob::matches_in_step(const Alternative& alternative, std::string_view path) const {
    std::size_t start = 0;
    const std::size_t last = alternative.components.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const std::size_t slash = path.find('/', start);
        if ((slash == std::string_view::npos) != (i == last)) {
            return false;
        }
        if (!matches_component(alternative.components[i].tokens, classes_,
                               path.substr(start, slash - start))) {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

// table[i][j] tells whether components i.. of the pattern match parts j.. of the path, filled
// from the end. A "**" takes any number of parts, except that a final "**" after other
// components takes at least one ("a/**" is what lies below a, not a itself). At any depth the
// pattern may start at any part, as if a "**" came first.
bool Glob::matches_across(const Alternative& alternative,
                          const std::vector<std::string_view>& parts, Depth depth) const {
    const auto& components = alternative.components;
    const std::size_t m = components.size();
    const std::size_t n = parts.size();
    std::vector<char> table((m + 1) * (n + 1), 0);
    const auto cell = [&](std::size_t i, std::size_t j) -> char& { return table[i * (n + 1) + j]; };
    cell(m, n) = 1;
    for (std::size_t i = m; i-- > 0;) {
        const Component& component = components[i];
        const bool final_globstar = component.globstar && i == m - 1 && m > 1;
        for (std::size_t j = n + 1; j-- > 0;) {
            if (final_globstar) {
                cell(i, j) = j < n;
            } else if (component.globstar) {
                cell(i, j) = cell(i + 1, j) || (j < n && cell(i, j + 1));
            } else {
                cell(i, j) = j < n && cell(i + 1, j + 1) &&
                             matches_component(component.tokens, classes_, parts[j]);
            }
        }
    }
    if (depth == Depth::whole_path) {
        return cell(0, 0) != 0;
    }
    for (std::size_t j = 0; j < n; ++j) {
        if (cell(0, j) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace tovra::platform::glob
