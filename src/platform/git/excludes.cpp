/*
 * Finds the ignore pattern that decides about a file. A lookup first makes every folder above the
 * file known, from the top down, and the answer is final if the nearest one is excluded. Otherwise
 * the file is tested against the rules from its own folder outwards, then against those read up
 * front. Known folders are kept and linked to their parents, so a later edit of their ignore files
 * goes unnoticed.
 */
#include "platform/git/excludes.hpp"

#include "platform/git/detail/rule_files.hpp"

namespace tovra::platform::git {
namespace {

// A "/"-separated path of plain names: no leading, trailing or doubled "/", no "." or "..".
bool is_relative_path(std::string_view path) {
    std::size_t start = 0;
    // With `<=` the empty name after a trailing "/" gets its turn: for "a/" the second round
    // starts at 2, the size, and rejects it. An empty path fails in the first round.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

ExcludeMatch match_of(const detail::ExcludePattern& pattern, const detail::PatternList& rules) {
    return ExcludeMatch{pattern.text(), pattern.negated(), rules.source, pattern.line()};
}

}  // namespace

result::Result<ExcludeRules, std::string> ExcludeRules::prepare(const Repository& repository) {
    auto configuration = repository.exclude_configuration();
    if (!configuration) {
        return result::failure(std::move(configuration).error());
    }
    std::vector<detail::PatternList> outside_rules;
    // The order is the precedence, as first_match stops at the first list with a match.
    outside_rules.push_back(
        detail::read_outside_rules(repository.common_directory() + "/info/exclude"));
    if (auto global = detail::global_excludes_path(configuration.value(), repository.work_tree())) {
        outside_rules.push_back(detail::read_outside_rules(*global));
    }
    return ExcludeRules(repository.work_tree(), configuration.value().ignore_case,
                        std::move(outside_rules));
}

result::Result<std::optional<ExcludeMatch>, std::string> ExcludeRules::deciding_pattern(
    std::string_view path) {
    if (!is_relative_path(path)) {
        return result::failure("not a path relative to the work tree: " + std::string(path));
    }
    const std::size_t slash = path.rfind('/');
    auto parent = folder(slash == std::string_view::npos ? "" : path.substr(0, slash));
    if (!parent) {
        return result::failure(std::move(parent).error());
    }
    // No deeper rule can bring the file back: with "build/" in the top file, "build/x/a" yields
    // "build/".
    if (parent.value()->excluded_by) {
        return parent.value()->excluded_by;
    }
    return first_match(path, false, parent.value());
}

// The folder and, first, every folder above it, from the top down: a folder is tested against
// the rules of the folders above it before its own ".gitignore" is read.
result::Result<const ExcludeRules::Folder*, std::string> ExcludeRules::folder(
    std::string_view path) {
    const Folder* parent = nullptr;
    std::size_t end = 0;
    for (;;) {
        const std::string prefix(path.substr(0, end));
        const auto known = folders_.find(prefix);
        if (known != folders_.end()) {
            parent = known->second.get();
        } else {
            auto added = add_folder(prefix, parent);
            if (!added) {
                return added;
            }
            parent = added.value();
        }
        if (end == path.size()) {
            return parent;
        }
        // For "a/b" the prefixes are "", "a" and "a/b". Searching from end + 1 skips the slash
        // that closed the previous one.
        end = std::min(path.find('/', end + 1), path.size());
    }
}

result::Result<const ExcludeRules::Folder*, std::string> ExcludeRules::add_folder(
    const std::string& path, const Folder* parent) {
    auto folder = std::make_unique<Folder>();
    folder->parent = parent;
    // An excluded folder keeps empty rules. The top has no name to test, so it goes straight to
    // reading its file, and a folder matched by a negated pattern is read as well.
    if (parent != nullptr && parent->excluded_by) {
        folder->excluded_by = parent->excluded_by;
    } else if (auto match = path.empty() ? std::nullopt : first_match(path, true, parent);
               match && !match->negated) {
        folder->excluded_by = std::move(match);
    } else if (work_tree_) {
        auto rules = detail::read_folder_rules(*work_tree_, path);
        if (!rules) {
            // Nothing is stored on failure, so the next lookup tries this folder again.
            return result::failure(std::move(rules).error());
        }
        folder->rules = std::move(rules).value();
    }
    // Taken before the move. The Folder stays at its place on the heap, so this pointer and the
    // parent links remain valid as the map grows.
    const Folder* added = folder.get();
    folders_.emplace(path, std::move(folder));
    return added;
}

std::optional<ExcludeMatch> ExcludeRules::first_match(std::string_view path, bool is_directory,
                                                      const Folder* innermost) const {
    for (const Folder* folder = innermost; folder != nullptr; folder = folder->parent) {
        if (const auto* pattern =
                detail::last_matching_pattern(folder->rules, path, is_directory, ignore_case_)) {
            // A negated pattern ends the search as well, which lets a deeper "!keep" override an
            // outer "keep".
            return match_of(*pattern, folder->rules);
        }
    }
    for (const detail::PatternList& rules : outside_rules_) {
        if (const auto* pattern =
                detail::last_matching_pattern(rules, path, is_directory, ignore_case_)) {
            return match_of(*pattern, rules);
        }
    }
    return std::nullopt;
}

}  // namespace tovra::platform::git
