#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tovra::native::batch {

// One file a check may evaluate, as the owner planning sees it.
struct ExecutionTarget {
    std::string path;
    std::string scope;
    std::string root;                       // the root of the scope; qualifies every group
    std::vector<std::string> module_parts;  // the components below the scope root, file name last
    bool eligible = false;                  // whether the target may own rules at all
};

// One rule to place: its code, its family name and the anchor that groups its targets.
struct ExecutionRule {
    std::string code;
    std::string family;
    std::string anchor;
};

// One rule that a target owns: the rule's index in the rule list and the index of the key of
// the group it answers for in the plan's key list.
struct RuleOwnership {
    std::uint32_t rule = 0;
    std::uint32_t key = 0;
};

// The rules each target owns, one list per target in target order, each list in rule order.
// A group's key is kept once, however many rules and targets refer to it.
struct OwnerPlan {
    std::vector<std::string> keys;
    std::vector<std::vector<RuleOwnership>> owned;
};

// The files a selection keeps, as ascending indices into the discovered paths.
struct FileSelection {
    std::vector<std::size_t> selected;
    std::size_t not_selected = 0;
};

}  // namespace tovra::native::batch
