#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/interruption.hpp"
#include "memory/engine/models.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::synchronization {

// Brings the index at `database_path` up to date with the discovered sources: compares them with
// the facts stored in the index and publishes a fresh index, as a rebuild does, only when the
// stored one is missing, unreadable or not valid, or a source was added, changed, moved or
// removed. Documents are parsed only when the index is published. Tells what differed. The only
// errors are those of the publication, and an interruption of the reading of the stored index by
// the caller's check.
Result<SyncSummary> synchronize(source::DiscoveryResult discovery, const std::string& database_path,
                                const Interruption& interrupted = {});

// Discovers the memory of the repository and synchronises the index at `database_path` with it.
Result<SyncSummary> sync_memory_index(const std::string& repository_root,
                                      const std::string& database_path,
                                      const Interruption& interrupted = {});

}  // namespace tovra::memory::engine::synchronization
