#pragma once

#include <functional>
#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"
#include "memory/source/collect_memory_sources.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::publication {

// Builds an index into the empty temporary file at the absolute path it is given, and leaves the
// file closed.
using IndexBuild = std::function<Result<PublicationResult>(const std::string& temporary_path)>;

// Puts a freshly built index at `database_path` without ever showing a half-written file there:
// the build writes a new temporary file in the same folder, which is then flushed to the disk and
// put in place of the target in one rename, or removed (a check that found diagnostics, any
// failure). The entry at `database_path` changes only by that rename, and only when it is
// publication's to replace (see PublicationTarget); anything else is refused and left as it was.
Result<PublicationResult> publish(const std::string& database_path, const IndexBuild& build);

// Publishes the index built from a discovery result, checking (and then publishing only when
// there is no diagnostic) or not.
Result<PublicationResult> publish_discovery(source::DiscoveryResult discovery,
                                            const std::string& database_path, bool check);
// The same with the records classified by Git only as the build needs them.
Result<PublicationResult> publish_discovery(source::PendingDiscovery discovery,
                                            const std::string& database_path, bool check);

}  // namespace tovra::memory::engine::publication
