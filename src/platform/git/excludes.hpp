#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/git/detail/patterns.hpp"
#include "platform/git/repository.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::git {

// The ignore pattern that decided about a path.
struct ExcludeMatch {
    std::string pattern;                // as written in its file, "!" of a negated one included
    bool negated = false;               // the pattern re-includes what it matches
    std::optional<std::string> source;  // the file it was read from
    std::uint32_t line = 0;             // its line in that file, from 1
};

// The exclude rules of a repository, for lookups of paths in its work tree, with Git's
// precedence: the ".gitignore" files of the folders along the path (the deepest first), then
// "info/exclude" of the common Git folder, then the user's global excludes file; within a file
// the last matching line decides, and the first file with a matching line decides. A folder that
// is excluded excludes everything below it, whatever the files below it say, and the ignore
// files inside it are never read. The ".gitignore" files are read as they are first needed,
// and kept for later lookups.
class ExcludeRules {
  public:
    // Reads the configuration, "info/exclude" and the global excludes file. The error is the
    // Git library's text when the configuration cannot be read.
    static result::Result<ExcludeRules, std::string> prepare(const Repository& repository);

    // The pattern that decides whether the file `path` (relative to the top of the work tree,
    // "/"-separated) is excluded: a negated one re-includes it; nothing when no pattern matches.
    // The error tells why an ignore file along the path could not be read.
    result::Result<std::optional<ExcludeMatch>, std::string> deciding_pattern(
        std::string_view path);

  private:
    // A folder of the work tree whose rules are known.
    struct Folder {
        const Folder* parent = nullptr;
        detail::PatternList rules;                // its own ".gitignore"
        std::optional<ExcludeMatch> excluded_by;  // the pattern that excludes it, if any
    };

    ExcludeRules(std::optional<std::string> work_tree, bool ignore_case,
                 std::vector<detail::PatternList> outside_rules)
        : work_tree_(std::move(work_tree)),
          ignore_case_(ignore_case),
          outside_rules_(std::move(outside_rules)) {}

    result::Result<const Folder*, std::string> folder(std::string_view path);
    result::Result<const Folder*, std::string> add_folder(const std::string& path,
                                                          const Folder* parent);
    std::optional<ExcludeMatch> first_match(std::string_view path, bool is_directory,
                                            const Folder* innermost) const;

    std::optional<std::string> work_tree_;
    bool ignore_case_ = false;
    std::vector<detail::PatternList> outside_rules_;  // info/exclude, then the global file
    std::map<std::string, std::unique_ptr<Folder>, std::less<>> folders_;
};

}  // namespace tovra::platform::git
