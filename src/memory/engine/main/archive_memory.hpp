#pragma once

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::main {

// Moves the requested documents and skill bundles, or the finished tasks old enough, into the
// memory folder's archive ".ai/_archive" and synchronises the index at the request's database
// path. Fails without moving anything when the plan or its checks fail, and undoes the moves
// when a later step fails.
Result<MemoryArchiveResult> archive_memory(const MemoryArchiveRequest& request);

}  // namespace tovra::memory::engine::main
