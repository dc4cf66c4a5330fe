#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::detail::reporting::synchronization {

// Brings the index at `database_path` up to date with the discovered sources: compares them with
// the facts stored in the index and publishes a fresh index, as a rebuild does, only when the
// stored one is missing, unreadable or not valid, or a source was added, changed, moved or
// removed. Documents are parsed only when the index is published. The only errors are those of
// the publication.
Result<SyncSummary> sync(source::DiscoveryResult discovery, const std::string& database_path);

}  // namespace tovra::memory::engine::detail::reporting::synchronization
