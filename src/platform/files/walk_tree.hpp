#pragma once

#include <functional>
#include <string>

#include "platform/files/models.hpp"

namespace tovra::platform::files {

// Walks the tree below `root` depth-first, visiting every entry once, a directory before its
// contents and the entries of each directory in the order the operating system lists them (the
// order of `find -H root`). The root itself is not visited; a root that is a symbolic link is
// followed, but no link below it is: a link to a directory is visited and not entered. A
// directory that cannot be listed is visited and not entered; a missing root visits nothing.
// Each directory is read whole and closed before its entries are visited, so one directory
// handle is open at a time whatever the depth. Throws interruption::Interrupted when the call
// it walks for is interrupted.
void walk_tree(const std::string& root, const std::function<void(const TreeEntry&)>& visit);

}  // namespace tovra::platform::files
