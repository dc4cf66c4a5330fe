#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/git/detail/patterns.hpp"
#include "platform/git/repository.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::git::detail {

// The user's global excludes file as Git finds it: core.excludesFile when set (a leading "~" or
// "~user" expanded, a relative path taken from the top of the work tree, an empty value meaning
// none), otherwise "git/ignore" below XDG_CONFIG_HOME when that is set and not empty, otherwise
// ".config/git/ignore" below HOME.
std::optional<std::string> global_excludes_path(const ExcludeConfiguration& configuration,
                                                const std::optional<std::string>& work_tree);

// The patterns of an ignore file outside the work tree (info/exclude, the global file). Links
// are followed; a file that cannot be read holds no patterns, as for Git.
PatternList read_outside_rules(const std::string& path);

// The patterns of the ".gitignore" of `folder` ("" for the top, otherwise "a/b"), reached from
// the top of the work tree one folder at a time without following any link. A missing folder or
// file, a link and anything but a regular file hold no patterns, as for Git; a folder on the way
// that cannot be opened otherwise (a link, no permission), or a file that cannot be read, is an
// error.
result::Result<PatternList, std::string> read_folder_rules(const std::string& work_tree,
                                                           const std::string& folder);

}  // namespace tovra::platform::git::detail
