#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "native/cache/models.hpp"

namespace tovra::native::cache {

// Stores what the front end rendered as the "output.json" record of the generation whose index
// record has the expected fingerprint (the one a publication just wrote), replacing any earlier
// output. The counters of the write transaction when the record was written; nothing when it
// does not encode within the size limit (the store is then not touched), when the stored
// metadata or index is not current for the global fingerprint, when the stored index is another
// record, or when the store is unavailable. The fingerprint check and the write happen in one
// write transaction, so no publication can come between them. The surface's outputs are read in
// place, not copied: they may be hundreds of megabytes.
std::optional<CacheMetrics> store_check_output(const std::string& repo_root,
                                               std::string_view global_fingerprint,
                                               std::string_view expected_index_fingerprint,
                                               NativeCheckSurface surface,
                                               std::uint64_t maximum_decoded_bytes);

}  // namespace tovra::native::cache
