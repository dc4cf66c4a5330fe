#include "memory/engine/archival/archive_memory.hpp"

#include <chrono>
#include <utility>
#include <vector>

#include "memory/engine/archival/detail/moving.hpp"
#include "memory/engine/archival/detail/selection.hpp"
#include "memory/engine/synchronization/sync_memory_index.hpp"
#include "memory/source/collect_memory_sources.hpp"
#include "platform/interruption/interruption.hpp"

namespace tovra::memory::engine::archival {
namespace {

using detail::automatic_moves;
using detail::check_moves;
using detail::explicit_moves;
using detail::make_moves;
using detail::PlannedMove;
using detail::rollback_moves;
using platform::files::Directory;

source::TimePoint clock_reading() {
    using namespace std::chrono;
    const auto since_epoch = system_clock::now().time_since_epoch();
    const auto seconds = floor<std::chrono::seconds>(since_epoch);
    return source::TimePoint{seconds.count(),
                             duration_cast<nanoseconds>(since_epoch - seconds).count()};
}

Result<std::vector<PlannedMove>> plan(const source::DiscoveryResult& discovery,
                                      const MemoryArchiveRequest& request) {
    if (!discovery.diagnostics.empty()) {
        const source::DiscoveryDiagnostic& first = discovery.diagnostics.front();
        return failure(MemoryIndexError::archive("cannot plan while " + first.path +
                                                 " is invalid: " + first.message));
    }
    if (!request.requested_paths.empty()) {
        return explicit_moves(discovery, request);
    }
    if (request.archive_after_days == 0 || discovery.documents.empty()) {
        return std::vector<PlannedMove>{};
    }
    return automatic_moves(discovery, request.repository_root, request.archive_after_days,
                           clock_reading());
}

std::vector<MemoryArchiveMove> executed(const std::vector<PlannedMove>& moves) {
    std::vector<MemoryArchiveMove> made;
    made.reserve(moves.size());
    for (const PlannedMove& move : moves) {
        made.push_back(MemoryArchiveMove{move.source_text, move.destination_text});
    }
    return made;
}

// The first planned source, which cannot be examined when the root cannot be opened.
MemoryIndexError unreachable_root(const std::vector<PlannedMove>& moves) {
    return MemoryIndexError::archive("source no longer exists: " + moves.front().source_text);
}

}  // namespace

Result<MemoryArchiveResult> archive_memory(const MemoryArchiveRequest& request,
                                           const StepHook& hook) {
    auto planned = plan(source::collect_memory_sources(request.repository_root), request);
    if (!planned) {
        return failure(std::move(planned).error());
    }
    const std::vector<PlannedMove>& moves = planned.value();
    if (moves.empty()) {
        return MemoryArchiveResult{};
    }
    // Every step below goes through this one handle, so the moves and their undoing stay in the
    // tree that was checked even if the root's path is meanwhile made to point elsewhere.
    auto root = Directory::open(request.repository_root);
    if (!root) {
        return failure(unreachable_root(moves));
    }
    if (auto checked = check_moves(root.value(), moves); !checked) {
        return failure(std::move(checked).error());
    }
    // From the first move on the archive runs to its end, index included, or undoes its moves:
    // an interruption of the call stops it before, or waits until then.
    platform::interruption::stop_on_poll();
    const platform::interruption::Current whole(nullptr);
    auto made = make_moves(root.value(), moves, hook);
    if (!made) {
        return failure(std::move(made).error());
    }
    auto synced = synchronization::synchronize(
        source::collect_memory_sources(request.repository_root), request.database_path);
    if (!synced) {
        MemoryIndexError error = std::move(synced).error();
        if (auto undone = rollback_moves(root.value(), moves, made.value(), hook)) {
            return failure(MemoryIndexError::archive(error.message() +
                                                     "; source rollback also failed: " + *undone));
        }
        return failure(std::move(error));
    }
    return MemoryArchiveResult{executed(moves), std::move(synced).value()};
}

}  // namespace tovra::memory::engine::archival
