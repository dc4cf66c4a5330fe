#include "native/batch/owners.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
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

constexpr std::uint32_t kNoKey = UINT32_MAX;

// A target that owns the rules of one (anchor, reach) pair, and the index of its group's key.
struct Owner {
    std::uint32_t target;
    std::uint32_t key;
};

// The owners of each (anchor, reach) pair, found on first use, and the keys of their groups.
// Every rule with the same anchor and reach has the same owners; a target's key under an anchor
// is the same whatever the reach, so it is made once and every group of that text shares it.
class OwnerTable {
  public:
    explicit OwnerTable(const std::vector<ExecutionTarget>& targets) : targets_(targets) {}

    const std::vector<Owner>& owners(Anchor anchor, Reach reach) {
        auto& slot = slots_[static_cast<std::size_t>(anchor) * kReachCount +
                            static_cast<std::size_t>(reach)];
        if (!slot) {
            slot = find_owners(anchor, reach);
        }
        return *slot;
    }

    std::vector<std::string> take_keys() { return std::move(keys_); }

  private:
    // The owners of the groups under the anchor, among the eligible targets in reach, in target
    // order.
    std::vector<Owner> find_owners(Anchor anchor, Reach reach) {
        const std::vector<std::uint32_t>& key_of = target_keys(anchor);
        std::vector<Owner> owners;
        if (anchor == Anchor::file) {
            for (std::size_t i = 0; i < targets_.size(); ++i) {
                if (key_of[i] != kNoKey && reaches(reach, targets_[i].scope)) {
                    owners.push_back({static_cast<std::uint32_t>(i), key_of[i]});
                }
            }
            return owners;
        }
        std::unordered_map<std::uint32_t, std::uint32_t> groups;  // key -> best member so far
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (key_of[i] == kNoKey || !reaches(reach, targets_[i].scope)) {
                continue;
            }
            const auto [group, added] =
                groups.try_emplace(key_of[i], static_cast<std::uint32_t>(i));
            if (!added && detail::anchor_key(targets_[i], anchor) <
                              detail::anchor_key(targets_[group->second], anchor)) {
                group->second = static_cast<std::uint32_t>(i);
            }
        }
        owners.reserve(groups.size());
        for (const auto& [key, target] : groups) {
            owners.push_back({target, key});
        }
        std::sort(owners.begin(), owners.end(),
                  [](const Owner& a, const Owner& b) { return a.target < b.target; });
        return owners;
    }

    // The key index of each target under the anchor; kNoKey for a target that is not eligible
    // or lacks what the key needs.
    const std::vector<std::uint32_t>& target_keys(Anchor anchor) {
        auto& slot = target_keys_[static_cast<std::size_t>(anchor)];
        if (slot) {
            return *slot;
        }
        slot.emplace(targets_.size(), kNoKey);
        std::unordered_map<std::string, std::uint32_t> known;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            if (!targets_[i].eligible) {
                continue;
            }
            std::optional<std::string> key = detail::owner_key(targets_[i], anchor);
            if (!key) {
                continue;
            }
            if (anchor == Anchor::file) {  // a key of its own for each target
                (*slot)[i] = static_cast<std::uint32_t>(keys_.size());
                keys_.push_back(std::move(*key));
                continue;
            }
            const auto [entry, added] =
                known.try_emplace(*key, static_cast<std::uint32_t>(keys_.size()));
            if (added) {
                keys_.push_back(std::move(*key));
            }
            (*slot)[i] = entry->second;
        }
        return *slot;
    }

    const std::vector<ExecutionTarget>& targets_;
    std::array<std::optional<std::vector<Owner>>, kAnchorCount * kReachCount> slots_;
    std::array<std::optional<std::vector<std::uint32_t>>, kAnchorCount> target_keys_;
    std::vector<std::string> keys_;
};

}  // namespace

bool family_applies(std::string_view family, std::string_view scope) {
    return reaches(family_reach(family), scope);
}

OwnerPlan plan_execution_owners(const std::vector<ExecutionTarget>& targets,
                                const std::vector<ExecutionRule>& rules) {
    OwnerPlan plan;
    plan.owned.resize(targets.size());
    OwnerTable table(targets);
    std::vector<const std::vector<Owner>*> owners_of_rule(rules.size(), nullptr);
    std::vector<std::size_t> counts(targets.size(), 0);
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const Anchor anchor = detail::parse_anchor(rules[r].anchor);
        const Reach reach = family_reach(rules[r].family);
        if (anchor == Anchor::unknown || reach == Reach::nowhere) {
            continue;
        }
        owners_of_rule[r] = &table.owners(anchor, reach);
        for (const Owner& owner : *owners_of_rule[r]) {
            ++counts[owner.target];
        }
    }
    for (std::size_t i = 0; i < targets.size(); ++i) {
        plan.owned[i].reserve(counts[i]);
    }
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (owners_of_rule[r] == nullptr) {
            continue;
        }
        for (const Owner& owner : *owners_of_rule[r]) {
            plan.owned[owner.target].push_back({static_cast<std::uint32_t>(r), owner.key});
        }
    }
    plan.keys = table.take_keys();
    return plan;
}

}  // namespace tovra::native::batch
