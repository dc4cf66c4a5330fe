#pragma once

#include <string>

#include "memory/source/detail/scan.hpp"
#include "platform/files/directory.hpp"

namespace tovra::memory::source::detail {

// Walks a "skills" folder: every bundle folder named by a valid skill name is walked whole; its
// top "SKILL.md" becomes the skill document and every other regular file a support file. A bundle
// without a readable regular "SKILL.md" keeps none of its support files.
void scan_skills_directory(DiscoveryScan& scan, const platform::files::Directory& parent,
                           const std::string& name, const SourcePath& path, bool archived);

}  // namespace tovra::memory::source::detail
