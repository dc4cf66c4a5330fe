#pragma once

#include <string_view>
#include <vector>

#include "native/batch/models.hpp"

namespace tovra::native::batch {

// Whether rules of the family run on files of the scope: "custom" everywhere, "tests" and
// "annotations" in the scope "test", "roles", "shape", "layers", "naming", "hygiene" and
// "annotations" in every other scope; any other family nowhere.
bool family_applies(std::string_view family, std::string_view scope);

// The rules each target owns, one list per target in target order, each list in rule order,
// with the keys of the groups they answer for. Only eligible targets that the rule's family
// applies to take part. With the anchor "file" each of them owns the rule; with another anchor
// they are grouped by their owner key and the member with the smallest anchor key owns the rule
// for its group (the first listed on a tie). Targets without the key's parts, and every target
// under an unknown anchor, own nothing. Rule and target counts must fit 32 bits.
OwnerPlan plan_execution_owners(const std::vector<ExecutionTarget>& targets,
                                const std::vector<ExecutionRule>& rules);

}  // namespace tovra::native::batch
