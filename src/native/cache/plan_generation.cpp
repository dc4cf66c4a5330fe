/*
 * Plans a check from the stored generation by reading the fixed records and choosing one of three
 * plans. Without a usable stored generation the plan is cold; with one, it is an edit plan if
 * something changed and the conditions for it hold, otherwise a result plan. Nothing is returned
 * when a read or the result plan fails, which callers must keep apart from a cold plan.
 */
#include "native/cache/plan_generation.hpp"

#include "native/cache/detail/generation/planning.hpp"
#include "native/cache/detail/generation/stored_generation.hpp"
#include "native/cache/record_store.hpp"

namespace tovra::native::cache {
namespace {

namespace generation = detail::generation;

bool edit_is_possible(const generation::StoredGeneration& stored,
                      generation::FreshObservations& fresh) {
    // The order matters: the observations are asked about last, and not at all when either stored
    // part is missing. The contributions test also covers the dereference in plan_generation.
    return stored.dependencies_usable && stored.contributions && fresh.all_hold();
}

}  // namespace

std::optional<PlanOutcome> plan_generation(const std::string& repo_root,
                                           std::string_view global_fingerprint,
                                           const std::vector<GenerationTarget>& targets,
                                           bool allow_edit, std::uint64_t maximum_decoded_bytes) {
    auto fixed = read_records(repo_root, generation::fixed_record_reads(), maximum_decoded_bytes);
    if (!fixed) {
        return std::nullopt;
    }
    // The metrics are copied before the records are moved out, so a cold plan and an edit plan
    // still report what the first read cost.
    PlanOutcome outcome{{}, fixed->metrics};
    auto stored = generation::stored_generation(std::move(fixed->records), global_fingerprint);
    if (!stored) {
        outcome.plan = generation::cold_plan(targets);
        return outcome;
    }
    generation::FreshObservations fresh(repo_root, stored->observations);
    auto retained = generation::retained_entries(targets, stored->index.entries);
    const bool unchanged =
        generation::everything_retained(targets, stored->index.entries, retained);
    // When everything is retained the edit plan is passed over, even if allowed, and the result
    // plan is made. The contributions are moved from in a branch that returns, so the result plan
    // below still sees the stored generation intact.
    if (!unchanged && allow_edit && edit_is_possible(*stored, fresh)) {
        outcome.plan = generation::edit_plan(std::move(*stored->contributions),
                                             stored->index_fingerprint,
                                             targets, stored->index.entries, std::move(retained));
        return outcome;
    }
    auto plan = generation::result_plan(repo_root, global_fingerprint, targets, *stored, retained,
                                        fresh, maximum_decoded_bytes, outcome.metrics);
    if (!plan) {
        return std::nullopt;
    }
    outcome.plan = std::move(*plan);
    return outcome;
}

}  // namespace tovra::native::cache
