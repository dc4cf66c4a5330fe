#pragma once

#include "memory/engine/detail/archival/moving.hpp"
#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::detail::archival {

// Archives what the request selects: discovers the memory (refusing to plan while it has any
// diagnostic), plans every move, checks them all, makes them, then discovers again and
// synchronises the index. A failure while moving or synchronising undoes the moves made, newest
// first. `hook` strikes between the steps of the moves (tests only).
Result<MemoryArchiveResult> archive(const MemoryArchiveRequest& request, const StepHook& hook = {});

}  // namespace tovra::memory::engine::detail::archival
