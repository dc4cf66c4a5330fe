#pragma once

#include <optional>
#include <string>

#include "memory/source/detail/scan.hpp"
#include "memory/source/types.hpp"
#include "platform/files/directory.hpp"

namespace tovra::memory::source::detail {

// Reads the documents of one document folder (a task lifecycle folder, "notes" or
// "decisions"): every regular file named by the document grammar of the folder's kind is read,
// hashed and appended; everything else is reported.
void scan_document_directory(DiscoveryScan& scan, const platform::files::Directory& parent,
                             const std::string& name, const SourcePath& path, ArtifactKind kind,
                             std::optional<TaskLifecycle> lifecycle, bool archived);

}  // namespace tovra::memory::source::detail
