/*
 * Offers Python two calls on a cached generation: one replays its stored output, the other plans
 * which targets to reuse and which to evaluate. Both get native arguments, do the store work
 * without the interpreter lock, and take the lock back to build the answer, which is paired with
 * the metrics. When the store gives no outcome, the answer is None with fresh metrics rather than
 * an exception.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "extension/cache/detail/python_values.hpp"
#include "extension/cache/detail/requests.hpp"
#include "extension/functions.hpp"
#include "native/cache/plan_generation.hpp"
#include "native/cache/replay_generation.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::cache {
namespace {

namespace cpython = platform::cpython;
namespace store = native::cache;
using cpython::OwnedRef;

// The release hands each new reference to the list, whose PyList_SetItem takes it over; a null
// from new_str ends the list with the error set.
OwnedRef str_list(const std::vector<std::string>& texts) {
    return OwnedRef(detail::list_to_python(
        texts, [](const std::string& text) { return cpython::new_str(text).release(); }));
}

// The order is the one to_index_entries reads, so Python can pass a plan's retained entries back
// as they are when it publishes.
OwnedRef entry_tuple(const store::NativeIndexEntry& entry) {
    return cpython::tuple_of_items(
        cpython::new_str(entry.path), cpython::new_str(entry.source_fingerprint),
        cpython::new_str(entry.result_fingerprint), cpython::new_str(entry.record_fingerprint));
}

OwnedRef value_list(const std::vector<store::CanonicalValue>& values) {
    return OwnedRef(detail::values_to_python(values));
}

// Not an error: the caller gets a normal pair whose first item is None, and no Python exception is
// set.
PyObject* unavailable() {
    return detail::with_metrics(cpython::none(), store::CacheMetrics{});
}

// A replay with the shapes of its two outputs, found while the interpreter lock is free.
struct ReplayWithShapes {
    store::ReplayOutcome outcome;
    // A shape is valid only for the text it was measured on. For the text "é!", with bytes C3 A9
    // 21, widest is 0xC3 and characters is 2, since A9 continues a character.
    detail::TextShape plain_shape;
    detail::TextShape color_shape;
};

OwnedRef replay_to_python(const ReplayWithShapes& found) {
    const store::NativeReplay& replay = found.outcome.replay;
    return cpython::tuple_of_items(
        str_list(replay.targets),
        OwnedRef(detail::text_to_python(replay.plain_output, found.plain_shape)),
        OwnedRef(detail::text_to_python(replay.color_output, found.color_shape)),
        cpython::new_int_signed(replay.exit_code), cpython::new_str(replay.index_fingerprint));
}

OwnedRef plan_to_python(const store::NativeGenerationPlan& plan) {
    // The payloads first, then the contributions: a conversion that raises stops the rest.
    OwnedRef cached_payloads = value_list(plan.cached_payloads);
    // Left empty when the payloads failed, so the one check below covers both lists.
    OwnedRef contributions = cached_payloads ? value_list(plan.contributions) : OwnedRef();
    if (!contributions) {
        return OwnedRef();
    }
    OwnedRef retained(detail::list_to_python(
        plan.retained_entries, [](const auto& entry) { return entry_tuple(entry).release(); }));
    // Python unpacks these nine items by position. The moved lists give up their references to the
    // tuple.
    return cpython::tuple_of_items(
        cpython::new_str(store::generation_mode_name(plan.mode)),
        detail::optional_str(plan.index_fingerprint), std::move(retained),
        std::move(cached_payloads), std::move(contributions), str_list(plan.to_evaluate),
        cpython::new_int(plan.reused_count), cpython::new_int(plan.uncached_count),
        cpython::new_int(plan.invalidated_count));
}

PyObject* replay(const std::string& repo_root, const std::string& global_fingerprint,
                 const std::vector<store::GenerationTarget>& targets,
                 std::uint64_t maximum_decoded_bytes) {
    // The lambda must touch no Python object, as it runs without the lock. Measuring the shapes in
    // here keeps the pass over long outputs from holding up other Python threads.
    const auto found = cpython::without_lock([&]() -> std::optional<ReplayWithShapes> {
        auto outcome = store::build_replay_generation(repo_root, global_fingerprint, targets,
                                                      maximum_decoded_bytes);
        if (!outcome) {
            return std::nullopt;
        }
        const detail::TextShape plain_shape = detail::text_shape(outcome->replay.plain_output);
        const detail::TextShape color_shape = detail::text_shape(outcome->replay.color_output);
        // Braced initialisers run from left to right, so the outcome is moved first; the shapes
        // have to be measured before this line, or they would be taken from strings already moved
        // away.
        return ReplayWithShapes{std::move(*outcome), plain_shape, color_shape};
    });
    if (!found) {
        return unavailable();
    }
    return detail::with_metrics(replay_to_python(*found), found->outcome.metrics);
}

PyObject* plan(const std::string& repo_root, const std::string& global_fingerprint,
               const std::vector<store::GenerationTarget>& targets, bool allow_edit,
               std::uint64_t maximum_decoded_bytes) {
    auto outcome = cpython::without_lock([&] {
        return store::plan_generation(repo_root, global_fingerprint, targets, allow_edit,
                                      maximum_decoded_bytes);
    });
    if (!outcome) {
        return unavailable();
    }
    // The plan is read for the last time here, before it is freed. A failed build gives null,
    // which is returned after the same freeing.
    PyObject* const answer = detail::with_metrics(plan_to_python(outcome->plan), outcome->metrics);
    {
        // The values of a large project's plan take tens of milliseconds to free: not with the
        // lock held.
        const cpython::ReleasedLock released;
        outcome.reset();
    }
    return answer;
}

constexpr auto kTargets = binding::parameter("targets", detail::to_targets);

// The parameters stand in the order of replay's own arguments, and those of kPlanGeneration below
// in the order of plan's.
constexpr binding::Signature kReplayGeneration{"cache_replay_generation", detail::kRepoRoot,
                                               detail::kGlobalFingerprint, kTargets,
                                               detail::kMaximumDecodedBytes};
constexpr binding::Signature kPlanGeneration{"cache_plan_generation",
                                             detail::kRepoRoot,
                                             detail::kGlobalFingerprint,
                                             kTargets,
                                             binding::parameter("allow_edit", cpython::to_bool),
                                             detail::kMaximumDecodedBytes};

}  // namespace

// With constinit the compiler rejects an initialiser that would have to run at load time, so the
// object is ready before any dynamic initialisation.
constinit const binding::Function cache_replay_generation =
    binding::function<kReplayGeneration, replay>();
constinit const binding::Function cache_plan_generation =
    binding::function<kPlanGeneration, plan>();

}  // namespace tovra::extension::cache
