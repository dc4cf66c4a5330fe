#include "memory/engine/archival/detail/selection.hpp"

#include <optional>
#include <utility>

namespace tovra::memory::engine::archival::detail {
namespace {

using source::DiscoveredDocument;
using source::TimePoint;

constexpr std::uint64_t kSecondsPerDay = 86400;

bool later(const TimePoint& left, const TimePoint& right) {
    return left.seconds != right.seconds ? left.seconds > right.seconds
                                         : left.nanoseconds > right.nanoseconds;
}

// An active task in a finished lifecycle: the only documents archived by age.
bool candidate(const DiscoveredDocument& document) {
    return !document.archived && document.lifecycle && finished(*document.lifecycle);
}

// When the document last changed: its modification, or its status change when later.
TimePoint last_change(const DiscoveredDocument& document) {
    if (document.changed_at && later(*document.changed_at, document.modified_at)) {
        return *document.changed_at;
    }
    return document.modified_at;
}

// The whole seconds from `then` to `now`; 0 when `then` is later. Any two instants are at most
// 2^64 - 1 seconds apart, so the difference always fits.
std::uint64_t age_in_seconds(const TimePoint& then, const TimePoint& now) {
    if (later(then, now)) {
        return 0;
    }
    std::uint64_t age =
        static_cast<std::uint64_t>(now.seconds) - static_cast<std::uint64_t>(then.seconds);
    if (now.nanoseconds < then.nanoseconds) {
        --age;  // now.seconds > then.seconds here, so age was at least 1
    }
    return age;
}

}  // namespace

Result<std::vector<PlannedMove>> automatic_moves(const source::DiscoveryResult& discovery,
                                                 const std::string& repository_root,
                                                 std::uint64_t archive_after_days, TimePoint now) {
    std::vector<PlannedMove> moves;
    if (archive_after_days == 0) {
        return moves;
    }
    std::uint64_t threshold = 0;
    const bool overflow = __builtin_mul_overflow(archive_after_days, kSecondsPerDay, &threshold);
    for (const DiscoveredDocument& document : discovery.documents) {
        if (!candidate(document)) {
            continue;
        }
        if (overflow) {
            return failure(MemoryIndexError::archive("archive age exceeds supported range"));
        }
        if (age_in_seconds(last_change(document), now) < threshold) {
            continue;
        }
        auto move = document_move(repository_root, document);
        if (!move) {
            return failure(std::move(move).error());
        }
        moves.push_back(std::move(move).value());
    }
    return moves;
}

}  // namespace tovra::memory::engine::archival::detail
