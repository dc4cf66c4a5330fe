/*
 * Answers glob and Python anchor queries purely from a built index, without touching the file
 * system. A glob is turned into base directories first; the pattern then decides whether single
 * entry names or whole relative paths are compared. Paths are relative to the repository root and
 * use "." for the root itself, which is why prefixes and offsets treat that value apart.
 */
#include "facts/snapshot/detail/matching.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "platform/glob/glob.hpp"

namespace tovra::facts::snapshot::detail {
namespace {

using platform::glob::Glob;

bool is_python_path(std::string_view path) {
    return path.size() >= 3 && path.substr(path.size() - 3) == ".py";
}

// "x/" for a directory x, "" for the root: what every path below it starts with.
std::string below_prefix(const std::string& directory) {
    // The closing slash keeps siblings apart: "src/" is no prefix of "src2/a.py", while "src"
    // would be.
    return directory == "." ? std::string() : directory + "/";
}

std::string_view last_component(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Null for a directory that was never listed and also for an empty one, since a list is created
// only with its first entry. The pointer reaches into the index and lives no longer than it.
const std::vector<std::string>* entries_of(const RepositoryObservationIndex& index,
                                           const std::string& directory) {
    const auto found = index.directory_entries.find(directory);
    return found == index.directory_entries.end() ? nullptr : &found->second;
}

std::vector<std::string> glob_bases(const RepositoryObservationIndex& index,
                                    const RepositoryObservationQuery& query) {
    // The path is returned even if it was not covered; the lookups that follow then simply find
    // nothing.
    if (!query.recursive) {
        return {query.query_path};
    }
    const std::string prefix = below_prefix(query.query_path);
    std::vector<std::string> bases;
    for (const auto& directory : index.covered_directories) {
        if (query.query_path == "." || directory == query.query_path ||
            directory.starts_with(prefix)) {
            bases.push_back(directory);
        }
    }
    return bases;
}

// No check for duplicates here: it relies on the bases being distinct.
std::vector<std::string> match_names(const RepositoryObservationIndex& index, const Glob& glob,
                                     const std::vector<std::string>& bases) {
    std::vector<std::string> matches;
    for (const auto& base : bases) {
        if (const auto* entries = entries_of(index, base)) {
            for (const auto& path : *entries) {
                if (glob.matches(last_component(path))) {
                    matches.push_back(path);
                }
            }
        }
    }
    return matches;
}

// The covered paths below each base, relative to it. The paths below a base form one range of
// the sorted order, which keeps recursive globs on large trees from comparing every base with
// every path.
class CoveredPaths {
  public:
    // Sorts indices instead of the paths, so the covered order can be restored afterwards.
    explicit CoveredPaths(const std::vector<std::string>& paths) : paths_(paths) {
        sorted_.resize(paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            sorted_[i] = i;
        }
        std::sort(sorted_.begin(), sorted_.end(),
                  [&](std::size_t a, std::size_t b) { return paths_[a] < paths_[b]; });
    }

    // Indices of the paths below the base, in covered order.
    std::vector<std::size_t> below(const std::string& base) const {
        const std::string prefix = below_prefix(base);
        // For base "a" the prefix is "a/". Among the sorted "a-b", "a/x", "a/y/z", "ab" the search
        // lands on "a/x" and the loop stops at "ab", giving two paths. An empty prefix starts at
        // the beginning and takes them all.
        auto first = std::lower_bound(
            sorted_.begin(), sorted_.end(), prefix,
            [&](std::size_t i, const std::string& value) { return paths_[i] < value; });
        std::vector<std::size_t> indices;
        for (; first != sorted_.end() && paths_[*first].starts_with(prefix); ++first) {
            indices.push_back(*first);
        }
        // Sorting by index turns byte order back into covered order.
        std::sort(indices.begin(), indices.end());
        return indices;
    }

  private:
    // A reference, so the vector must outlive this object and stay unchanged, or the sorted
    // indices no longer fit.
    const std::vector<std::string>& paths_;
    std::vector<std::size_t> sorted_;
};

std::vector<std::string> match_paths(const RepositoryObservationIndex& index, const Glob& glob,
                                     const std::vector<std::string>& bases) {
    const CoveredPaths covered(index.covered_paths);
    std::vector<std::string> matches;
    std::unordered_set<std::size_t> seen;
    for (const auto& base : bases) {
        // Length of the base plus its slash: for "src" it is 4, which leaves "a/b.py" of
        // "src/a/b.py".
        const std::size_t skip = base == "." ? 0 : base.size() + 1;
        for (const std::size_t i : covered.below(base)) {
            const std::string& path = index.covered_paths[i];
            // A path is marked as seen only once it matches. With recursive bases the same path
            // comes up under each ancestor, and a miss relative to one base must not hide a hit
            // relative to a deeper one.
            if (glob.matches(std::string_view(path).substr(skip)) && seen.insert(i).second) {
                matches.push_back(path);
            }
        }
    }
    return matches;
}

}  // namespace

std::optional<std::vector<std::string>> glob_answer(const RepositoryObservationIndex& index,
                                                    const RepositoryObservationQuery& query) {
    if (!query.pattern) {
        return std::nullopt;
    }
    const auto glob = Glob::compile(*query.pattern);
    if (!glob) {
        return std::nullopt;
    }
    const auto bases = glob_bases(index, query);
    // Without a slash the pattern can only concern one name, so the listings suffice and the
    // sorted path table is never built.
    if (query.pattern->find('/') == std::string::npos) {
        return match_names(index, glob.value(), bases);
    }
    return match_paths(index, glob.value(), bases);
}

std::vector<std::string> python_anchor_answer(const RepositoryObservationIndex& index,
                                              const std::string& query_path) {
    const std::string prefix = below_prefix(query_path);
    const std::string initializer = prefix + "__init__.py";
    // Membership in files matters, as a directory could carry this name too.
    if (index.files.count(initializer) != 0) {
        return {initializer};
    }
    const std::string* smallest = nullptr;
    if (const auto* entries = entries_of(index, query_path)) {
        for (const auto& path : *entries) {
            // Entries also hold directories, and one may be named "x.py", hence the lookup in
            // files. The listing has no guaranteed byte order, so the minimum is tracked by hand.
            if (is_python_path(path) && index.files.count(path) != 0 &&
                (smallest == nullptr || path < *smallest)) {
                smallest = &path;
            }
        }
    }
    if (smallest != nullptr) {
        return {*smallest};
    }
    // The files are sorted by bytes, so the first Python file below the prefix is the smallest.
    for (auto file = index.files.lower_bound(prefix);
         file != index.files.end() && file->starts_with(prefix); ++file) {
        if (is_python_path(*file)) {
            return {*file};
        }
    }
    return {};
}

}  // namespace tovra::facts::snapshot::detail
