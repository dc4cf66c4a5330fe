#pragma once

#include <string>
#include <vector>

#include "native/cache/models.hpp"

namespace tovra::native::cache {

// The candidates of a publication from the evaluations of the front end, in order: a null
// evaluation is skipped; one that is not a usable file result (see
// prepare_publication_candidate) is skipped and rejects the publication's report, while the
// others are still published.
NativePublicationPreparation prepare_publication(std::vector<CanonicalValue> evaluations);

// A publication's report and the counters of its write transaction (zeros when nothing was
// written).
struct PublicationOutcome {
    NativePublicationResult result;
    CacheMetrics metrics;
};

// Stores the candidates as the new generation of the store below `repo_root`, keeping the
// retained entries of the stored one, in one write transaction: a result record per candidate,
// then the dependencies, collection, index and metadata records; result records the new index
// does not name are deleted. Nothing is written when the stored generation is not the one the
// request builds on (see build_mutation) or the store is unavailable; never throws for either.
PublicationOutcome publish_generation(const std::string& repo_root, PublicationRequest request);

}  // namespace tovra::native::cache
