#pragma once

#include <string>

#include "memory/source/classify.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::source {

// Discovers the memory sources below a repository root: walks ".ai" along the canonical layout
// without following any link, checks every name, reads and hashes every document and skill
// support file, asks Git how it sees each of them and reports collisions. Every problem becomes
// a diagnostic and the entry concerned is left out; nothing fails. A missing ".ai" holds
// nothing. The lists come back sorted: documents and skill files by the bytes of their
// repository-relative paths, diagnostics by path, kind and message.
DiscoveryResult collect_memory_sources(const std::string& repository_root);

// A discovery whose records Git has not classified yet: each says "unavailable" until `tracking`
// is asked about it.
struct PendingDiscovery {
    DiscoveryResult result;
    TrackingClassifier tracking;
};

// The discovery of `collect_memory_sources` with Git asked later: the repository goes on opening
// on its thread after the walk, and each record is classified when the caller needs it.
PendingDiscovery discover_memory_sources(const std::string& repository_root);

}  // namespace tovra::memory::source
