#include "memory/engine/synchronization/detail/classification.hpp"

#include <map>
#include <string_view>
#include <utility>

namespace tovra::memory::engine::synchronization::detail {
namespace {

// Stored facts by key; keys compare bytewise (std::string compares its chars as unsigned).
using StoredByKey = std::map<std::string_view, const SourceFact*>;

// Re-pairs added facts with the left-over stored entries of the same identity and hash, taking
// the smallest key first; returns how many were re-paired and removes them from `left`.
std::uint64_t repair_moves(const std::vector<const SourceFact*>& added, StoredByKey& left) {
    // The left-over keys of each (identity, hash), ascending, with the next one to hand out.
    struct Candidates {
        std::vector<std::string_view> keys;
        std::size_t next = 0;
    };
    std::map<std::pair<std::string_view, std::string_view>, Candidates> by_content;
    for (const auto& [key, fact] : left) {
        by_content[{fact->identity, fact->content_sha256}].keys.push_back(key);
    }
    std::uint64_t moved = 0;
    for (const SourceFact* fact : added) {
        const auto found = by_content.find({fact->identity, fact->content_sha256});
        if (found == by_content.end() || found->second.next == found->second.keys.size()) {
            continue;
        }
        left.erase(found->second.keys[found->second.next++]);
        ++moved;
    }
    return moved;
}

}  // namespace

Classification& Classification::operator+=(const Classification& other) noexcept {
    added += other.added;
    changed += other.changed;
    moved += other.moved;
    removed += other.removed;
    unchanged += other.unchanged;
    return *this;
}

Classification classify(const std::vector<SourceFact>& current,
                        const std::vector<SourceFact>& stored, bool repair) {
    StoredByKey left;
    for (const SourceFact& fact : stored) {
        left.insert_or_assign(fact.key, &fact);
    }
    Classification counts;
    std::vector<const SourceFact*> added;
    for (const SourceFact& fact : current) {
        const auto found = left.find(fact.key);
        if (found == left.end()) {
            added.push_back(&fact);
            continue;
        }
        const SourceFact& known = *found->second;
        if (known.content_sha256 != fact.content_sha256) {
            ++counts.changed;
        } else if (known.repository_relative_path != fact.repository_relative_path) {
            ++counts.moved;
        } else {
            ++counts.unchanged;
        }
        left.erase(found);
    }
    const std::uint64_t repaired = repair ? repair_moves(added, left) : 0;
    counts.moved += repaired;
    counts.added = added.size() - repaired;
    counts.removed = left.size();
    return counts;
}

}  // namespace tovra::memory::engine::synchronization::detail
