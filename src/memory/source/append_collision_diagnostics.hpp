#pragma once

#include <string>

#include "memory/source/models.hpp"

namespace tovra::memory::source {

// Reports documents that share an identity (kind 13) or, tasks, notes and decisions only, a
// file name (kind 14), and documents and skill files whose repository-relative paths are equal
// once lower-cased (kind 15): one diagnostic for every member of every such group. The records
// themselves stay in the result.
void append_collision_diagnostics(const std::string& repository_root, DiscoveryResult& result);

}  // namespace tovra::memory::source
