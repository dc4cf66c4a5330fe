#include "native/batch/owners.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>

#include "native/batch/detail/owner_keys.hpp"
#include "native/batch/types.hpp"

namespace tovra::native::batch {
namespace {

constexpr std::string_view kTestScope = "test";

// The scopes a family's rules run in.
enum class Reach : std::uint8_t { every_scope, test_scope, other_scopes, nowhere };
constexpr std::size_t kReachCount = 4;
constexpr std::size_t kAnchorCount = 8;

Reach family_reach(std::string_view family) {
    if (family == "custom" || family == "annotations") {
        return Reach::every_scope;
    }
    if (family == "tests") {
        return Reach::test_scope;
    }
    if (family == "roles" || family == "shape" || family == "layers" || family == "naming" ||
        family == "hygiene") {
        return Reach::other_scopes;
    }
    return Reach::nowhere;
}

bool reaches(Reach reach, std::string_view scope) {
    switch (reach) {
        case Reach::every_scope:
            return true;
        case Reach::test_scope:
            return scope == kTestScope;
        case Reach::other_scopes:
            return scope != kTestScope;
        case Reach::nowhere:
            return false;
    }
    return false;
}

// A target that owns the rules of one (anchor, reach) pair, and the key of its group.
struct Owner {
    std::size_t target;
    std::string key;
};

// The owners of the groups under the anchor, among the eligible targets in reach, in target
// order. Every rule with the same anchor and reach has the same owners.
std::vector<Owner> find_owners(const std::vector<ExecutionTarget>& targets, Anchor anchor,
                               Reach reach) {
    std::vector<Owner> owners;
    std::unordered_map<std::string, std::size_t> groups;  // key -> best member so far
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ExecutionTarget& target = targets[i];
        if (!target.eligible || !reaches(reach, target.scope)) {
            continue;
        }
        std::optional<std::string> key = detail::owner_key(target, anchor);
        if (!key) {
            continue;
        }
        if (anchor == Anchor::file) {
            owners.push_back({i, std::move(*key)});
            continue;
        }
        const auto [group, added] = groups.try_emplace(std::move(*key), i);
        if (!added && detail::anchor_key(target, anchor) <
                          detail::anchor_key(targets[group->second], anchor)) {
            group->second = i;
        }
    }
    for (auto& [key, target] : groups) {
        owners.push_back({target, key});
    }
    std::sort(owners.begin(), owners.end(),
              [](const Owner& a, const Owner& b) { return a.target < b.target; });
    return owners;
}

// The owners of each (anchor, reach) pair, found on first use.
class OwnerTable {
  public:
    explicit OwnerTable(const std::vector<ExecutionTarget>& targets) : targets_(targets) {}

    const std::vector<Owner>& owners(Anchor anchor, Reach reach) {
        auto& slot = slots_[static_cast<std::size_t>(anchor) * kReachCount +
                            static_cast<std::size_t>(reach)];
        if (!slot) {
            slot = find_owners(targets_, anchor, reach);
        }
        return *slot;
    }

  private:
    const std::vector<ExecutionTarget>& targets_;
    std::array<std::optional<std::vector<Owner>>, kAnchorCount * kReachCount> slots_;
};

}  // namespace

bool family_applies(std::string_view family, std::string_view scope) {
    return reaches(family_reach(family), scope);
}

std::vector<std::vector<RuleOwnership>> plan_execution_owners(
    const std::vector<ExecutionTarget>& targets, const std::vector<ExecutionRule>& rules) {
    std::vector<std::vector<RuleOwnership>> owned(targets.size());
    OwnerTable table(targets);
    for (const ExecutionRule& rule : rules) {
        const Anchor anchor = detail::parse_anchor(rule.anchor);
        const Reach reach = family_reach(rule.family);
        if (anchor == Anchor::unknown || reach == Reach::nowhere) {
            continue;
        }
        for (const Owner& owner : table.owners(anchor, reach)) {
            owned[owner.target].push_back({rule.code, owner.key});
        }
    }
    return owned;
}

}  // namespace tovra::native::batch
