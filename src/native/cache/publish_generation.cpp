#include "native/cache/publish_generation.hpp"

#include <algorithm>

#include "native/cache/detail/publication/publication.hpp"
#include "native/cache/detail/records/generation_records.hpp"
#include "native/cache/detail/records/publication_candidate.hpp"
#include "native/cache/record_codec.hpp"
#include "native/cache/record_store.hpp"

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

NativePublicationPreparation prepare_publication(std::vector<CanonicalValue> evaluations) {
    NativePublicationPreparation preparation;
    preparation.candidates.reserve(evaluations.size());
    for (CanonicalValue& evaluation : evaluations) {
        if (evaluation.is_null()) {
            ++preparation.skipped_count;
            continue;
        }
        auto candidate = records::prepare_publication_candidate(std::move(evaluation));
        if (!candidate) {
            ++preparation.skipped_count;
            preparation.rejected = true;
            continue;
        }
        preparation.candidates.push_back(std::move(*candidate));
    }
    return preparation;
}

PublicationOutcome publish_generation(const std::string& repo_root,
                                      const PublicationRequest& request) {
    PublicationOutcome outcome;
    outcome.result.skipped_count = request.skipped_count;
    outcome.result.rejected = request.rejected;
    const auto reads = publication::publication_reads(request);
    if (!reads) {
        outcome.result.rejected = true;
        return outcome;
    }
    bool aborted = false;
    const auto mutated =
        mutate_records(repo_root, *reads, request.maximum_decoded_bytes,
                       [&](std::vector<std::optional<DecodedRecord>> records) -> MutationDecision {
                           auto mutation = publication::build_mutation(std::move(records), request);
                           if (!mutation) {
                               aborted = true;
                               return AbortMutation{};
                           }
                           return std::move(*mutation);
                       });
    if (!mutated || !mutated->applied) {
        outcome.result.rejected = outcome.result.rejected || aborted;
        return outcome;
    }
    outcome.result.published_count = request.candidates.size();
    outcome.result.not_applied = false;
    outcome.result.new_index_fingerprint = written_index_fingerprint(*mutated->applied);
    outcome.metrics = mutated->metrics;
    return outcome;
}

}  // namespace tovra::native::cache
