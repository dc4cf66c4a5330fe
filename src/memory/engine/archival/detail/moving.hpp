#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "memory/engine/archival/archive_memory.hpp"
#include "memory/engine/archival/detail/planned_move.hpp"
#include "memory/engine/errors.hpp"
#include "platform/files/directory.hpp"

namespace tovra::memory::engine::archival::detail {

// Fails with the first move whose source is gone (or is no longer a file, or a folder for a
// bundle) or whose destination exists. Nothing is followed through a symbolic link.
Result<void> check_moves(const platform::files::Directory& root,
                         std::span<const PlannedMove> moves);

// How many folders each move made, in move order: the last that many folders of the path of its
// destination's folder. Undoing the move removes them again.
using MadeFolders = std::vector<std::size_t>;

// Makes the moves in order, creating the destinations' folders. A move never replaces anything
// and never passes through a symbolic link, so nothing outside the repository's memory folder is
// touched whatever the tree turns into meanwhile. On a failure the moves made are undone, newest
// first, with the folders they made, and the error returned (saying so when undoing failed too).
Result<MadeFolders> make_moves(const platform::files::Directory& root,
                               std::span<const PlannedMove> moves, const StepHook& hook);

// Undoes the first `made.size()` moves, newest first, by the same rules, removing the folders
// each made once they are empty. Stops at the first failure and returns its error text (the
// older moves then stay made).
std::optional<std::string> rollback_moves(const platform::files::Directory& root,
                                          std::span<const PlannedMove> moves,
                                          const MadeFolders& made, const StepHook& hook);

}  // namespace tovra::memory::engine::archival::detail
