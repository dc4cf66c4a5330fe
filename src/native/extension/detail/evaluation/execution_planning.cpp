/*
 * Exposes three steps of execution planning to Python: selecting files, finding the owners of
 * rules for each target, and partitioning targets by work paths. Each entry point binds against a
 * constant signature, converts the arguments into C++ values, calls the planner, and turns its
 * result into new lists and tuples. No state is kept here between calls. A null return means a
 * Python error is set.
 */
#include "native/extension/detail/evaluation/execution_planning.hpp"

#include <string>
#include <vector>

#include "native/extension/detail/evaluation/planning_arguments.hpp"
#include "native/rules/detail/execution_planning/file_selection.hpp"
#include "native/rules/detail/execution_planning/owners.hpp"
#include "native/rules/detail/execution_planning/partition.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::native::extension::detail::evaluation {
namespace {

namespace cpython = platform::cpython;
namespace planning = rules::detail::execution_planning;
using cpython::OwnedRef;

// The order of the names fixes the slots the function reads from bound, here paths at 0, includes
// at 1 and excludes at 2.
constexpr cpython::Signature<3> kSelect{
    "select_native_execution_files", {"paths", "includes", "excludes"}};
constexpr cpython::Signature<2> kOwners{
    "plan_native_execution_owners", {"targets", "rules"}};
constexpr cpython::Signature<2> kPartition{
    "partition_native_execution_targets", {"ordered_paths", "work_paths"}};

// A list of str arguments, with the note naming the parameter when it cannot be taken.
bool text_list_argument(const char* parameter, PyObject* object, std::vector<std::string>& out) {
    return cpython::convert_argument(parameter, [&] { return cpython::to_utf8_list(object, out); });
}

// Builds the ints first and the list last, so that every reference has an owner if something
// throws on the way.
OwnedRef index_list(const std::vector<std::size_t>& indices) {
    std::vector<OwnedRef> items;
    items.reserve(indices.size());
    for (const std::size_t index : indices) {
        items.push_back(cpython::new_int(index));
    }
    return cpython::list_of(std::move(items));
}

// No selection and an empty one are different answers: the first gives (None, 0), while one with
// nothing selected and a not_selected of 4 gives ([], 4).
OwnedRef selection_object(const std::optional<planning::FileSelection>& selection) {
    if (!selection) {
        return cpython::tuple_of_items(cpython::none(), cpython::new_int(0));
    }
    return cpython::tuple_of_items(index_list(selection->selected),
                                   cpython::new_int(selection->not_selected));
}

// ([codes], [(code, owner key)]) for one target.
OwnedRef ownership_object(const std::vector<planning::RuleOwnership>& owned) {
    // Each code goes into both lists, at the same position. Codes R1 and R2 with owner keys k and
    // m give (["R1", "R2"], [("R1", "k"), ("R2", "m")]).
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

}  // namespace

PyObject* select_native_execution_files(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                        PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kSelect.bind(args, nargs, kwnames);
        std::vector<std::string> paths;
        std::vector<std::string> includes;
        std::vector<std::string> excludes;
        // Tests bound before anything reads through it, and leaves at the first bad list, in
        // signature order.
        if (!bound || !text_list_argument("paths", (*bound)[0], paths) ||
            !text_list_argument("includes", (*bound)[1], includes) ||
            !text_list_argument("excludes", (*bound)[2], excludes)) {
            return nullptr;
        }
        const auto selection = planning::select_execution_files(paths, includes, excludes);
        // Two layers are told apart: a failed result raises ValueError with the planner's message,
        // whereas a successful one may still hold no selection, which selection_object turns into
        // None.
        if (!selection) {
            cpython::raise_value_error(selection.error().message);
            return nullptr;
        }
        // Passes the reference on to the interpreter; a null one stays null, which tells Python
        // that an error is set.
        return selection_object(selection.value()).release();
    });
}

PyObject* plan_native_execution_owners(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kOwners.bind(args, nargs, kwnames);
        std::vector<planning::ExecutionTarget> targets;
        std::vector<planning::ExecutionRule> rules;
        if (!bound ||
            !cpython::convert_argument(
                "targets", [&] { return to_execution_targets((*bound)[0], targets); }) ||
            !cpython::convert_argument("rules",
                                       [&] { return to_execution_rules((*bound)[1], rules); })) {
            return nullptr;
        }
        const auto owned = planning::plan_execution_owners(targets, rules);
        std::vector<OwnedRef> items;
        items.reserve(owned.size());
        // Keeps the planner's order with one item for each entry. An entry without rules still
        // yields ([], []), so the positions stay aligned.
        for (const auto& target_owned : owned) {
            items.push_back(ownership_object(target_owned));
        }
        return cpython::list_of(std::move(items)).release();
    });
}

PyObject* partition_native_execution_targets(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                             PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        const auto bound = kPartition.bind(args, nargs, kwnames);
        std::vector<std::string> ordered_paths;
        std::vector<std::string> work_paths;
        if (!bound || !text_list_argument("ordered_paths", (*bound)[0], ordered_paths) ||
            !text_list_argument("work_paths", (*bound)[1], work_paths)) {
            return nullptr;
        }
        // The answer is a flat list of indices, not the paths themselves, in the order the planner
        // returned them.
        return index_list(planning::partition_execution_targets(ordered_paths, work_paths))
            .release();
    });
}

}  // namespace tovra::native::extension::detail::evaluation
