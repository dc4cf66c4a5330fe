#include "extension/functions.hpp"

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

// The owner lists of the targets: ([codes], [(code, owner key)]) for each. A code's str is made
// once for all targets, and an owner key's once for the run of codes that share it.
class OwnershipObjects {
  public:
    OwnedRef target(const std::vector<planning::RuleOwnership>& owned) {
        const auto size = static_cast<Py_ssize_t>(owned.size());
        OwnedRef codes(PyList_New(size));
        OwnedRef pairs(PyList_New(size));
        if (!codes || !pairs) {
            return OwnedRef();
        }
        for (Py_ssize_t i = 0; i < size; ++i) {
            const auto& ownership = owned[static_cast<std::size_t>(i)];
            OwnedRef code = codes_.get(ownership.code);
            OwnedRef key = keys_.get(ownership.owner_key);
            if (!code || !key) {
                return OwnedRef();
            }
            OwnedRef pair(PyTuple_New(2));
            if (!pair) {
                return OwnedRef();
            }
            PyList_SetItem(codes.get(), i, OwnedRef::borrow(code.get()).release());
            PyTuple_SetItem(pair.get(), 0, code.release());
            PyTuple_SetItem(pair.get(), 1, key.release());
            PyList_SetItem(pairs.get(), i, pair.release());
        }
        return cpython::tuple_of_items(std::move(codes), std::move(pairs));
    }

  private:
    detail::SharedStrs codes_;
    detail::LastStr keys_;
};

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
    OwnedRef items(PyList_New(static_cast<Py_ssize_t>(owned.size())));
    if (!items) {
        return items;
    }
    OwnershipObjects objects;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        OwnedRef item = objects.target(owned[i]);
        if (!item) {
            return item;
        }
        PyList_SetItem(items.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return items;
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
