#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "memory/engine/errors.hpp"
#include "memory/engine/models.hpp"

namespace tovra::memory::engine::archival {

// The steps of one move, and of undoing it.
enum class MoveStep : std::uint8_t {
    create_directory,  // the destination's folders
    rename,            // the source to the destination
    undo,              // the destination back to the source
};

// Called before every step with the position of its move among the planned ones. It may change
// the tree, and a non-zero return makes the step fail with that error number. Tests use it to
// strike at the worst moment; archival itself passes none.
using StepHook = std::function<int(MoveStep, std::size_t move)>;

// Moves the requested documents and skill bundles, or the finished tasks old enough, into the
// memory folder's archive ".ai/_archive" and synchronises the index at the request's database
// path: discovers the memory (refusing to plan while it has any diagnostic), plans every move,
// checks them all, makes them, then discovers again and synchronises the index. Fails without
// moving anything when the plan or its checks fail; a failure while moving or synchronising undoes
// the moves made, newest first. `hook` strikes between the steps of the moves (tests only).
Result<MemoryArchiveResult> archive_memory(const MemoryArchiveRequest& request,
                                           const StepHook& hook = {});

}  // namespace tovra::memory::engine::archival
