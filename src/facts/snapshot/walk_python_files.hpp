#pragma once

#include <string>
#include <vector>

#include "facts/snapshot/models.hpp"

namespace tovra::facts::snapshot {

// The Python files below each root, one list per root in root order (see walked_root).
std::vector<std::vector<WalkedEntry>> walk_python_files(const std::vector<std::string>& roots);

// Every entry below `root` whose name ends in ".py" (at least 3 bytes, case-sensitive), whatever
// its type (a directory named x.py is listed and walked into), depth-first with a directory
// before its contents and each directory in listing order. Links below the root are listed but
// not followed; a root that is a link is followed. What cannot be read is skipped; a missing
// root, or one that is not a directory, gives an empty list. The relative parts are present only
// when the canonical path lies below the root exactly as passed in.
std::vector<WalkedEntry> walked_root(const std::string& root);

}  // namespace tovra::facts::snapshot
