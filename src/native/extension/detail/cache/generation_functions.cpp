/*
 * Lets Python ask the cache for a finished run to replay, or for a plan that separates what is
 * reused from what is still to be evaluated. Both entry points follow one path: bind the
 * arguments, convert them to C++ values, call the store inside without_lock, then build Python
 * objects from the outcome. Conversion has to be complete before the store call, since the work
 * there uses C++ values alone. An absent outcome is an ordinary answer, None with default metrics,
 * whereas a null return means a Python error is set.
 */
#include "native/extension/detail/cache/generation_functions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/cache/main/plan_generation.hpp"
#include "native/cache/main/replay_generation.hpp"
#include "native/extension/detail/cache/python_values.hpp"
#include "native/extension/detail/cache/requests.hpp"
#include "platform/cpython/arguments.hpp"
#include "platform/cpython/boundary.hpp"
#include "platform/cpython/conversions.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::native::extension::detail::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;

// The arguments every generation call starts with: repo_root, global_fingerprint, targets.
struct GenerationArguments {
    std::string repo_root;
    std::string global_fingerprint;
    std::vector<store::GenerationTarget> targets;

    // Stops at the first argument that fails, so the error raised belongs to the earliest bad one
    // and the arguments after it are not looked at. Reads slots 0 to 2 alone; the caller converts
    // the rest, and must have checked that binding succeeded before it passes the array.
    bool convert(PyObject* const* bound) {
        return convert_root(bound[0], repo_root) &&
               cpython::convert_argument(
                   "global_fingerprint",
                   [&] { return cpython::to_utf8_copy(bound[1], global_fingerprint); }) &&
               cpython::convert_argument("targets", [&] { return to_targets(bound[2], targets); });
    }
};

// The callback gives up its reference with release(), because list_to_python works with raw
// pointers and has to take over each item it receives.
OwnedRef str_list(const std::vector<std::string>& texts) {
    return OwnedRef(list_to_python(
        texts, [](const std::string& text) { return cpython::new_str(text).release(); }));
}

// Three of the four texts are fingerprints that Python can tell apart by position alone, so their
// order is part of the interface.
OwnedRef entry_tuple(const store::NativeIndexEntry& entry) {
    return cpython::tuple_of_items(
        cpython::new_str(entry.path), cpython::new_str(entry.source_fingerprint),
        cpython::new_str(entry.result_fingerprint), cpython::new_str(entry.record_fingerprint));
}

OwnedRef value_list(const std::vector<store::CanonicalValue>& values) {
    return OwnedRef(list_to_python(values, value_to_python));
}

// Keeps the (answer, metrics) shape for a miss too, so that a caller can unpack the pair before it
// looks for None.
PyObject* unavailable() {
    return with_metrics(cpython::none(), store::CacheMetrics{});
}

OwnedRef replay_to_python(const store::NativeReplay& replay) {
    return cpython::tuple_of_items(str_list(replay.targets), cpython::new_str(replay.plain_output),
                                   cpython::new_str(replay.color_output),
                                   cpython::new_int_signed(replay.exit_code),
                                   cpython::new_str(replay.index_fingerprint));
}

OwnedRef plan_to_python(const store::NativeGenerationPlan& plan) {
    // The payloads first, then the contributions: a conversion that raises stops the rest.
    OwnedRef cached_payloads = value_list(plan.cached_payloads);
    // A failed first list leaves this one null as well, so the single test below covers both and
    // no further list is built with an error pending.
    OwnedRef contributions = cached_payloads ? value_list(plan.contributions) : OwnedRef();
    if (!contributions) {
        return OwnedRef();
    }
    OwnedRef retained(list_to_python(
        plan.retained_entries, [](const auto& entry) { return entry_tuple(entry).release(); }));
    // C++ leaves the evaluation order of call arguments open, which is why the lists whose order
    // matters are built as locals beforehand.
    return cpython::tuple_of_items(
        cpython::new_str(store::generation_mode_name(plan.mode)),
        optional_str(plan.index_fingerprint), std::move(retained), std::move(cached_payloads),
        std::move(contributions), str_list(plan.to_evaluate), cpython::new_int(plan.reused_count),
        cpython::new_int(plan.uncached_count), cpython::new_int(plan.invalidated_count));
}

}  // namespace

PyObject* cache_replay_generation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                  PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<4> kSignature{
            "cache_replay_generation",
            {"repo_root", "global_fingerprint", "targets", "maximum_decoded_bytes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        GenerationArguments arguments;
        std::uint64_t maximum_decoded_bytes = 0;
        // bound is tested first because the later operands dereference it.
        if (!bound || !arguments.convert(bound->data()) ||
            !convert_limit((*bound)[3], maximum_decoded_bytes)) {
            return nullptr;
        }
        const auto outcome = cpython::without_lock([&] {
            return store::build_replay_generation(arguments.repo_root, arguments.global_fingerprint,
                                                  arguments.targets, maximum_decoded_bytes);
        });
        if (!outcome) {
            return unavailable();
        }
        return with_metrics(replay_to_python(outcome->replay), outcome->metrics);
    });
}

PyObject* cache_plan_generation(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
    return cpython::guarded([&]() -> PyObject* {
        static constexpr cpython::Signature<5> kSignature{
            "cache_plan_generation",
            {"repo_root", "global_fingerprint", "targets", "allow_edit", "maximum_decoded_bytes"}};
        const auto bound = kSignature.bind(args, nargs, kwnames);
        GenerationArguments arguments;
        bool allow_edit = false;
        std::uint64_t maximum_decoded_bytes = 0;
        // The limit is slot 4 here, as allow_edit takes slot 3, where cache_replay_generation has
        // its limit. A change to the signature has to be matched by these numbers.
        if (!bound || !arguments.convert(bound->data()) ||
            !cpython::convert_argument("allow_edit",
                                       [&] { return cpython::to_bool((*bound)[3], allow_edit); }) ||
            !convert_limit((*bound)[4], maximum_decoded_bytes)) {
            return nullptr;
        }
        const auto outcome = cpython::without_lock([&] {
            return store::plan_generation(arguments.repo_root, arguments.global_fingerprint,
                                          arguments.targets, allow_edit, maximum_decoded_bytes);
        });
        if (!outcome) {
            return unavailable();
        }
        return with_metrics(plan_to_python(outcome->plan), outcome->metrics);
    });
}

}  // namespace tovra::native::extension::detail::cache
