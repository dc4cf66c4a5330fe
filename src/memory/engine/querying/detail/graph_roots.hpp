#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory/engine/errors.hpp"
#include "memory/engine/querying/detail/graph_loading.hpp"

namespace tovra::memory::engine::querying::detail {

// The documents a selector picks, in identity order, and how: "exact" when one document has a
// field equal to the selector, "substring" when the documents were found by a part of a field.
struct MatchedRoots {
    std::string match_kind;
    std::vector<std::string> identities;
};

// Whether `lowered_needle` (already lower-cased) occurs in the lower-cased identity, path,
// basename, slug or title of the document.
bool has_matching_field(const GraphDocumentRow& document, std::string_view lowered_needle);

// The roots of a walk among `documents` (in identity order): without `include_archived` only
// active documents are candidates. One candidate with a field equal to the selector (bytes
// compared exactly) is the root; several are an error; with none, every candidate with a field
// that holds the selector in any case is a root, and without those the walk fails, with a hint
// when archived documents would have matched.
Result<MatchedRoots> resolve_roots(const std::vector<GraphDocumentRow>& documents,
                                   std::string_view selector, bool include_archived);

}  // namespace tovra::memory::engine::querying::detail
