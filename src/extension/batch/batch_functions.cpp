#include "extension/functions.hpp"

#include <cstdint>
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

// The owner lists of the targets: ([codes], [(code, owner key)]) for each. The str of a rule's
// code and of a group's key is made once, on first use, and shared by every target that owns
// them. A pair holds two str and can be in no reference cycle: it is left out of the garbage
// collector's lists, which otherwise walk the hundreds of thousands of pairs of a large project
// again and again while they are made.
class OwnershipObjects {
  public:
    OwnershipObjects(const std::vector<planning::ExecutionRule>& rules,
                     const std::vector<std::string>& keys)
        : rules_(rules), keys_(keys), codes_(rules.size()), key_strs_(keys.size()) {}

    OwnedRef target(const std::vector<planning::RuleOwnership>& owned) {
        const auto size = static_cast<Py_ssize_t>(owned.size());
        OwnedRef codes(PyList_New(size));
        OwnedRef pairs(PyList_New(size));
        if (!codes || !pairs) {
            return OwnedRef();
        }
        for (Py_ssize_t i = 0; i < size; ++i) {
            const auto& ownership = owned[static_cast<std::size_t>(i)];
            PyObject* code = made(codes_, ownership.rule, rules_[ownership.rule].code);
            PyObject* key = made(key_strs_, ownership.key, keys_[ownership.key]);
            if (code == nullptr || key == nullptr) {
                return OwnedRef();
            }
            PyObject* pair = PyTuple_Pack(2, code, key);
            if (pair == nullptr) {
                return OwnedRef();
            }
            PyObject_GC_UnTrack(pair);
            Py_INCREF(code);
            PyList_SetItem(codes.get(), i, code);
            PyList_SetItem(pairs.get(), i, pair);
        }
        return cpython::tuple_of_items(std::move(codes), std::move(pairs));
    }

  private:
    // The str of the text at that index, made on first use; borrowed (the table holds it).
    static PyObject* made(std::vector<OwnedRef>& strs, std::uint32_t index,
                          const std::string& text) {
        OwnedRef& slot = strs[index];
        if (!slot) {
            slot = cpython::new_str(text);
        }
        return slot.get();
    }

    const std::vector<planning::ExecutionRule>& rules_;
    const std::vector<std::string>& keys_;
    std::vector<OwnedRef> codes_;
    std::vector<OwnedRef> key_strs_;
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
    const planning::OwnerPlan plan = planning::plan_execution_owners(targets, rules);
    OwnedRef items(PyList_New(static_cast<Py_ssize_t>(plan.owned.size())));
    if (!items) {
        return items;
    }
    OwnershipObjects objects(rules, plan.keys);
    for (std::size_t i = 0; i < plan.owned.size(); ++i) {
        OwnedRef item = objects.target(plan.owned[i]);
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
