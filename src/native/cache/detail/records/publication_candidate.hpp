#pragma once

#include <optional>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::records {

// The candidate that one evaluation of the front end makes, or nothing when any rule is broken:
// an object with exactly the seven members of a file result, a relative path (not "."), a source
// fingerprint, valid finding lists, and dependencies that are full observations asked by that
// path, no key twice. The file payload is the evaluation in its own member order with each
// observation replaced by its reference; the contribution gathers its finding lists.
std::optional<NativePublicationCandidate> prepare_publication_candidate(CanonicalValue evaluation);

}  // namespace tovra::native::cache::detail::records
