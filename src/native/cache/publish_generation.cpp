/*
 * Turns evaluations into publication candidates and writes them to the store as a new generation.
 * prepare_publication sorts the evaluations into candidates and skipped ones; its candidates and
 * counts have their counterparts in the request that publish_generation takes. That function names
 * the records to read, encodes the results, then lets mutate_records run build_mutation on what
 * was read, inside the write transaction. The report starts from the request's own counts and is
 * marked as published only once the mutation was committed.
 */
#include "native/cache/publish_generation.hpp"

#include <algorithm>

#include "native/cache/detail/publication/publication.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/publication_candidate.hpp"
#include "native/cache/record_codec.hpp"
#include "native/cache/record_store.hpp"
#include "platform/workers/worker_pool.hpp"

namespace tovra::native::cache {
namespace {

namespace publication = detail::publication;
namespace records = detail::records;

// The fingerprint of the index record among the applied writes.
std::optional<std::string> written_index_fingerprint(const CacheMutation& applied) {
    const auto index =
        std::find_if(applied.writes.begin(), applied.writes.end(),
                     [](const EncodedWrite& write) { return write.key == records::kIndexKey; });
    if (index == applied.writes.end()) {
        return std::nullopt;
    }
    return hex_digest(index->data);
}

}  // namespace

// For example, a usable result, a null and an unusable value give one candidate, a skipped_count
// of 2 and a set rejected flag; without the unusable value the flag stays clear.
NativePublicationPreparation prepare_publication(std::vector<CanonicalValue> evaluations) {
    // Each evaluation is checked on its own, side by side on the worker pool.
    std::vector<std::optional<NativePublicationCandidate>> prepared(evaluations.size());
    // One char per evaluation, since the elements of a vector<bool> share bytes and tasks writing
    // neighbouring ones would race.
    std::vector<char> null(evaluations.size(), 0);
    platform::workers::for_each_index(evaluations.size(), [&](std::size_t i) {
        // Noted before the move below, because the evaluation can no longer be asked once it was
        // moved from.
        null[i] = evaluations[i].is_null() ? 1 : 0;
        if (!null[i]) {
            prepared[i] = records::prepare_publication_candidate(std::move(evaluations[i]));
        }
    });
    NativePublicationPreparation preparation;
    preparation.candidates.reserve(evaluations.size());
    for (std::size_t i = 0; i < evaluations.size(); ++i) {
        if (prepared[i]) {
            preparation.candidates.push_back(std::move(*prepared[i]));
            continue;
        }
        ++preparation.skipped_count;
        preparation.rejected = preparation.rejected || !null[i];
    }
    return preparation;
}

PublicationOutcome publish_generation(const std::string& repo_root, PublicationRequest request) {
    PublicationOutcome outcome;
    outcome.result.skipped_count = request.skipped_count;
    outcome.result.rejected = request.rejected;
    const auto reads = publication::publication_reads(request);
    if (!reads) {
        outcome.result.rejected = true;
        return outcome;
    }
    // Counted before the request is handed on, so that the number does not depend on what is done
    // with it.
    const std::size_t candidates = request.candidates.size();
    // The candidates' records do not depend on the store: they are encoded before it is locked.
    auto results = publication::encode_results(request);
    // Tells a refusal by build_mutation from a store that could not be used: mutate_records
    // returns nothing for both.
    bool aborted = false;
    const auto mutated =
        mutate_records(repo_root, *reads, request.maximum_decoded_bytes,
                       [&](std::vector<std::optional<DecodedRecord>> records) -> MutationDecision {
                           // The encoded results can be moved in because mutate_records calls the
                           // decision at most once.
                           auto mutation = publication::build_mutation(std::move(records), request,
                                                                       std::move(results));
                           if (!mutation) {
                               aborted = true;
                               return AbortMutation{};
                           }
                           return std::move(*mutation);
                       });
    if (!mutated || !mutated->applied) {
        // Only a refusal adds a rejection here; a store failure leaves the flag as the request set
        // it.
        outcome.result.rejected = outcome.result.rejected || aborted;
        return outcome;
    }
    outcome.result.published_count = candidates;
    outcome.result.not_applied = false;
    outcome.result.new_index_fingerprint = written_index_fingerprint(*mutated->applied);
    outcome.metrics = mutated->metrics;
    return outcome;
}

}  // namespace tovra::native::cache
