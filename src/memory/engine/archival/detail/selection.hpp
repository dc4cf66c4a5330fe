#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "memory/engine/archival/detail/planned_move.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::archival::detail {

// Whether a task in this lifecycle is done with: only such tasks are ever archived.
inline bool finished(source::TaskLifecycle lifecycle) {
    return lifecycle == source::TaskLifecycle::completed ||
           lifecycle == source::TaskLifecycle::cancelled ||
           lifecycle == source::TaskLifecycle::superseded;
}

// The moves of the documents and skill bundles a caller asked for by repository-relative path,
// each once, in component order of their sources. The first path that is not plain names, names
// no document or bundle, is archived already, or is a task not finished (or finished and not
// confirmed) fails the whole selection.
Result<std::vector<PlannedMove>> explicit_moves(const source::DiscoveryResult& discovery,
                                                const MemoryArchiveRequest& request);

// The moves of the active finished tasks whose last modification or status change is at least
// `archive_after_days` before `now`, in discovery order. 0 days selects nothing; a number of days
// whose seconds exceed 64 bits fails once there is a candidate.
Result<std::vector<PlannedMove>> automatic_moves(const source::DiscoveryResult& discovery,
                                                 const std::string& repository_root,
                                                 std::uint64_t archive_after_days,
                                                 source::TimePoint now);

}  // namespace tovra::memory::engine::archival::detail
