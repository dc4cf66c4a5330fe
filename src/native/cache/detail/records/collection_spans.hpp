#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::native::cache::detail::records {

// The contributions of a collection document found where they lie in its text, so that a
// publication can copy them into the next collection instead of reading and writing them again.

// One contribution: its text within the document, and its "path" member decoded.
struct ContributionSpan {
    std::string path;
    std::string_view text;
};

// The contributions of the document of a collection record,
// {"kind":"collection","payload":{"contributions":[...]},"schema_version":4}, in stored order.
// Meant for a document verified canonical whose contributions were validated: each text is then
// exactly what writing its contribution gives, once every object in it, at every depth, has its
// member names in ascending byte order, spelled without escapes, which is checked here. Nothing
// when the document has another frame, a contribution is not such an object or has no text member
// "path", or anything else is amiss; whatever the document holds, nothing outside it is read.
std::optional<std::vector<ContributionSpan>> contribution_spans(std::string_view document);

}  // namespace tovra::native::cache::detail::records
