#pragma once

#include <cstdint>
#include <vector>

#include "memory/engine/synchronization/detail/source_facts.hpp"

namespace tovra::memory::engine::synchronization::detail {

// How the current sources relate to the stored ones.
struct Classification {
    std::uint64_t added = 0;
    std::uint64_t changed = 0;
    std::uint64_t moved = 0;
    std::uint64_t removed = 0;
    std::uint64_t unchanged = 0;

    // Whether any source was added, changed, moved or removed.
    bool differs() const noexcept { return added + changed + moved + removed != 0; }

    Classification& operator+=(const Classification& other) noexcept;
    friend bool operator==(const Classification&, const Classification&) = default;
};

// Matches every current fact with the stored fact of its key (of stored facts sharing a key, the
// later one counts): another hash is a change, else another path a move, else unchanged. A
// current fact without a stored one is added and a stored one left over is removed, except that
// with `repair` an added fact takes the left-over entry of the smallest key with its identity and
// hash, which then counts as one move (a file renamed inside its skill bundle).
Classification classify(const std::vector<SourceFact>& current,
                        const std::vector<SourceFact>& stored, bool repair);

}  // namespace tovra::memory::engine::synchronization::detail
