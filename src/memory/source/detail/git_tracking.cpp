/*
 * Opens the Git repository around a root and works out where that root lies in the work tree.
 * `open_git_classification` first resolves the root on disk, because the comparison that follows
 * in `path_below` works on text alone. Both path comparisons split their input with `names_of`, so
 * doubled or trailing slashes make no difference to them.
 */
#include "memory/source/detail/git_tracking.hpp"

#include <cstdlib>
#include <memory>
#include <vector>

namespace tovra::memory::source::detail {
namespace {

// The names of a path, a leading "/" kept as the name "/"; empty names and "." dropped.
std::vector<std::string_view> names_of(std::string_view path) {
    // The views point into the caller's text, which must outlive the returned list.
    std::vector<std::string_view> names;
    // Keeping the root as a name makes "/a" and "a" differ.
    if (!path.empty() && path.front() == '/') {
        names.push_back("/");
    }
    std::size_t start = 0;
    // At the last name `find` gives npos, which is cut to the size; `start` then becomes size + 1
    // and ends the loop. "/a//b/." gives "/", "a", "b". A ".." is kept as an ordinary name.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    return names;
}

// Asks the file system, so the path must exist; links and ".." are resolved. `realpath` allocates
// the buffer itself when given a null one, hence the owner that calls `free`.
std::optional<std::string> canonical_path(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(path.empty() ? "." : path.c_str(), nullptr), std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

}  // namespace

std::optional<std::string> path_below(std::string_view base, std::string_view path) {
    const std::vector<std::string_view> base_names = names_of(base);
    const std::vector<std::string_view> path_names = names_of(path);
    // The size test must come first, since `std::equal` reads as many names from `path_names` as
    // the base has.
    if (path_names.size() < base_names.size() ||
        !std::equal(base_names.begin(), base_names.end(), path_names.begin())) {
        return std::nullopt;
    }
    std::string below;
    // For base "/r/a", path "/r/a/x/y" gives "x/y" and "/r/a/" gives "", which still counts as
    // found; "/r/ab" gives nothing because whole names are compared.
    for (std::size_t i = base_names.size(); i < path_names.size(); ++i) {
        if (!below.empty()) {
            below += '/';
        }
        below += path_names[i];
    }
    return below;
}

// Compares text without touching the disk: links are not followed, and "a/../b" does not equal
// "b".
bool same_path(std::string_view left, std::string_view right) {
    return names_of(left) == names_of(right);
}

std::optional<GitClassification> open_git_classification(const std::string& repository_root) {
    const auto root = canonical_path(repository_root);
    if (!root) {
        return std::nullopt;
    }
    auto repository = platform::git::Repository::discover(*root);
    if (!repository || !repository.value().work_tree()) {
        return std::nullopt;
    }
    // Uses the canonical root: a relative one, or one through a link, might not begin with the
    // work tree's names.
    auto root_in_work_tree = path_below(*repository.value().work_tree(), *root);
    if (!root_in_work_tree) {
        return std::nullopt;
    }
    auto index = repository.value().index();
    if (!index) {
        return std::nullopt;
    }
    auto rules = platform::git::ExcludeRules::prepare(repository.value());
    if (!rules) {
        return std::nullopt;
    }
    // The repository is moved only now, after the work tree, index and rules have been taken from
    // it. The root is stored as the caller wrote it, not in its canonical form.
    return GitClassification{std::move(repository).value(), std::move(index).value(),
                             std::move(rules).value(), repository_root,
                             std::move(*root_in_work_tree)};
}

}  // namespace tovra::memory::source::detail
