#include "extension/batch/batch_functions.hpp"

#include <string>
#include <vector>

#include "extension/batch/detail/planning_arguments.hpp"
#include "extension/batch/detail/result_objects.hpp"
#include "native/batch/file_selection.hpp"
#include "native/batch/owners.hpp"
#include "native/batch/partition.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::batch {
namespace {

namespace cpython = platform::cpython;
namespace planning = native::batch;
using cpython::OwnedRef;
using detail::index_list;

OwnedRef selection_object(const std::optional<planning::FileSelection>& selection) {
    if (!selection) {
        return cpython::tuple_of_items(cpython::none(), cpython::new_int(0));
    }
    return cpython::tuple_of_items(index_list(selection->selected),
                                   cpython::new_int(selection->not_selected));
}

// ([codes], [(code, owner key)]) for one target.
OwnedRef ownership_object(const std::vector<planning::RuleOwnership>& owned) {
    std::vector<OwnedRef> codes;
    std::vector<OwnedRef> pairs;
    codes.reserve(owned.size());
    pairs.reserve(owned.size());
    for (const auto& ownership : owned) {
        codes.push_back(cpython::new_str(ownership.code));
        pairs.push_back(cpython::tuple_of_items(cpython::new_str(ownership.code),
                                                cpython::new_str(ownership.owner_key)));
    }
    return cpython::tuple_of_items(cpython::list_of(std::move(codes)),
                                   cpython::list_of(std::move(pairs)));
}

// Small work: the planning functions hold the interpreter lock throughout.
PyObject* select(const std::vector<std::string>& paths, const std::vector<std::string>& includes,
                 const std::vector<std::string>& excludes) {
    return binding::answer(
        planning::select_execution_files(paths, includes, excludes), selection_object,
        [](const planning::SelectionError& error) { cpython::raise_value_error(error.message); });
}

OwnedRef plan_owners(const std::vector<planning::ExecutionTarget>& targets,
                     const std::vector<planning::ExecutionRule>& rules) {
    const auto owned = planning::plan_execution_owners(targets, rules);
    std::vector<OwnedRef> items;
    items.reserve(owned.size());
    for (const auto& target_owned : owned) {
        items.push_back(ownership_object(target_owned));
    }
    return cpython::list_of(std::move(items));
}

OwnedRef partition(const std::vector<std::string>& ordered_paths,
                   const std::vector<std::string>& work_paths) {
    return index_list(planning::partition_execution_targets(ordered_paths, work_paths));
}

constexpr auto text_list(const char* name) {
    return binding::parameter(name, cpython::to_utf8_list);
}

constexpr binding::Signature kSelect{"select_native_execution_files", text_list("paths"),
                                     text_list("includes"), text_list("excludes")};
constexpr binding::Signature kOwners{"plan_native_execution_owners",
                                     binding::parameter("targets", detail::to_execution_targets),
                                     binding::parameter("rules", detail::to_execution_rules)};
constexpr binding::Signature kPartition{"partition_native_execution_targets",
                                        text_list("ordered_paths"), text_list("work_paths")};

}  // namespace

constinit const binding::Function select_native_execution_files =
    binding::function<kSelect, select>();
constinit const binding::Function plan_native_execution_owners =
    binding::function<kOwners, plan_owners>();
constinit const binding::Function partition_native_execution_targets =
    binding::function<kPartition, partition>();

}  // namespace tovra::extension::batch
