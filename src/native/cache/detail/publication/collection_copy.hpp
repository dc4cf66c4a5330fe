#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "native/cache/detail/records/collection_spans.hpp"
#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::publication {

// The collection record of a new generation written from the stored collection's document: the
// contributions it keeps are copied as they lie there, since encoding a contribution gives the
// same text wherever it stands, and only the candidates' contributions are written.

// The blob of the collection record of the merged contributions (see contribution_sources), the
// prior ones given as their texts in the stored document (records::contribution_spans): the same
// bytes as encoding the merged contributions held as values. The candidates' contributions have
// their objects sorted in place. Nothing when the document is longer than `maximum_decoded_bytes`
// or a contribution does not encode.
std::optional<std::string> copied_collection_blob(
    const std::vector<records::ContributionSpan>& prior,
    const std::unordered_set<std::string_view>& retained_paths,
    std::vector<NativePublicationCandidate>& candidates, std::uint64_t maximum_decoded_bytes);

}  // namespace tovra::native::cache::detail::publication
