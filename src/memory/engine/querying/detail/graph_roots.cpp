/*
 * Turns a document selector into the roots of a graph walk, in up to two passes over one list of
 * candidates. The first pass compares whole fields byte for byte: a single hit settles the matter,
 * and several are an error that names them. Only when nothing is equal does the second pass look
 * for the lower-cased selector inside lower-cased fields, where any number of hits is accepted.
 * Roots come out in the order of the documents passed in.
 */
#include "memory/engine/querying/detail/graph_roots.hpp"

#include <algorithm>
#include <array>

#include "memory/engine/querying/detail/quoted_literal.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::engine::querying::detail {
namespace {

constexpr std::string_view kActive = "active";
constexpr std::string_view kArchived = "archived";

std::array<std::string_view, 5> matchable_fields(const GraphDocumentRow& document) {
    // The views point into the document, so they must not outlive it. A missing title becomes an
    // empty view, which no non-empty selector can match.
    return {document.identity, document.repository_relative_path, document.basename, document.slug,
            document.title ? std::string_view(*document.title) : std::string_view()};
}

bool has_equal_field(const GraphDocumentRow& document, std::string_view selector) {
    const auto fields = matchable_fields(document);
    return std::find(fields.begin(), fields.end(), selector) != fields.end();
}

// The pointers refer to elements of `documents`, which must stay unchanged while they are used.
std::vector<const GraphDocumentRow*> candidates(const std::vector<GraphDocumentRow>& documents,
                                                bool include_archived) {
    std::vector<const GraphDocumentRow*> kept;
    kept.reserve(documents.size());
    for (const auto& document : documents) {
        // Without `include_archived`, any state other than "active" is left out, not just
        // "archived".
        if (include_archived || document.archive_state == kActive) {
            kept.push_back(&document);
        }
    }
    return kept;
}

MemoryIndexError several_exact_matches(std::string_view selector,
                                       const std::vector<std::string>& identities) {
    std::string message =
        "document selector " + quoted_literal(selector) + " exactly matches multiple documents: ";
    for (std::size_t i = 0; i < identities.size(); ++i) {
        message.append(i == 0 ? "" : ", ").append(identities[i]);
    }
    return MemoryIndexError::graph_query(std::move(message));
}

MemoryIndexError no_match(const std::vector<GraphDocumentRow>& documents, std::string_view selector,
                          std::string_view lowered, bool include_archived) {
    // Searches all documents again, since the candidates had no archived ones. With
    // `include_archived` those were already searched, so there is nothing to hint at.
    const bool archived_match =
        !include_archived &&
        std::any_of(documents.begin(), documents.end(), [&](const GraphDocumentRow& document) {
            return document.archive_state == kArchived && has_matching_field(document, lowered);
        });
    std::string message = "no memory documents match " + quoted_literal(selector);
    if (archived_match) {
        message.append("; matching documents are archived, use --include-archived");
    }
    return MemoryIndexError::graph_query(std::move(message));
}

}  // namespace

bool has_matching_field(const GraphDocumentRow& document, std::string_view lowered_needle) {
    for (const std::string_view field : matchable_fields(document)) {
        if (platform::text::lower_case(field).find(lowered_needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

Result<MatchedRoots> resolve_roots(const std::vector<GraphDocumentRow>& documents,
                                   std::string_view selector, bool include_archived) {
    const auto eligible = candidates(documents, include_archived);
    MatchedRoots roots{"exact", {}};
    for (const GraphDocumentRow* document : eligible) {
        // Hits are counted per document, not per field: a document whose basename and slug both
        // equal "plan" is one match and not an ambiguity.
        if (has_equal_field(*document, selector)) {
            roots.identities.push_back(document->identity);
        }
    }
    if (roots.identities.size() > 1) {
        return failure(several_exact_matches(selector, roots.identities));
    }
    if (roots.identities.size() == 1) {
        return roots;
    }
    // The selector is lowered once here, while has_matching_field lowers each field it examines.
    const std::string lowered = platform::text::lower_case(selector);
    // The identity list is still empty at this point, so the substring hits are not mixed with
    // exact ones.
    roots.match_kind = "substring";
    for (const GraphDocumentRow* document : eligible) {
        if (has_matching_field(*document, lowered)) {
            roots.identities.push_back(document->identity);
        }
    }
    if (roots.identities.empty()) {
        return failure(no_match(documents, selector, lowered, include_archived));
    }
    return roots;
}

}  // namespace tovra::memory::engine::querying::detail
