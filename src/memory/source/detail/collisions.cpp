/*
 * Numbers the distinct keys in order of arrival and notes the group of each path added, then walks
 * the paths again and appends a diagnostic for those whose group collides.
 */
#include "memory/source/detail/collisions.hpp"

#include <utility>

#include "memory/source/detail/messages.hpp"

namespace tovra::memory::source::detail {

void PathGroups::add(std::string_view key, std::string_view path) {
    // The number offered is the index the new group will take, so a new key must be followed by
    // its `push_back` to keep `numbers_` and `groups_` in step.
    const auto [at, added] = numbers_.try_emplace(key, static_cast<std::uint32_t>(groups_.size()));
    if (added) {
        groups_.push_back(Group{0, path, false});
    }
    Group& group = groups_[at->second];
    ++group.size;
    // Comparing with the first path is enough: if two members differ, at least one of them differs
    // from it.
    group.different = group.different || path != group.first;
    group_of_.push_back(at->second);
    paths_.push_back(path);
}

void PathGroups::add(std::string&& key, std::string_view path) {
    // A key already known is added through its existing view, so that repeated keys are not stored
    // again.
    if (const auto known = numbers_.find(key); known != numbers_.end()) {
        add(known->first, path);
        return;
    }
    // Growing a deque at its end leaves its strings in place, so the views in `numbers_` stay
    // valid; a vector could move them, and with them the characters of short strings.
    add(std::string_view(made_keys_.emplace_back(std::move(key))), path);
}

// The order of the diagnostics appended does not matter: discovery sorts them all afterwards.
void CollisionAnalysis::append_duplicate_groups(const PathGroups& groups,
                                                DiscoveryDiagnosticKind kind,
                                                std::string_view message) {
    for (std::size_t i = 0; i < groups.paths_.size(); ++i) {
        if (groups.groups_[groups.group_of_[i]].size >= 2) {
            append(groups.paths_[i], kind, message);
        }
    }
}

void CollisionAnalysis::append_case_groups(const PathGroups& groups) {
    for (std::size_t i = 0; i < groups.paths_.size(); ++i) {
        if (groups.groups_[groups.group_of_[i]].different) {
            append(groups.paths_[i], DiscoveryDiagnosticKind::case_collision, kCaseCollision);
        }
    }
}

void CollisionAnalysis::append(std::string_view path, DiscoveryDiagnosticKind kind,
                               std::string_view message) {
    diagnostics_.push_back(DiscoveryDiagnostic{std::string(path), std::string(message), kind});
}

}  // namespace tovra::memory::source::detail
