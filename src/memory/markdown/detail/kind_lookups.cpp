/*
 * Maps exact strings to enum values by scanning small constant tables, and falls back to none when
 * nothing matches.
 */
#include "memory/markdown/detail/kind_lookups.hpp"

#include <array>
#include <utility>

namespace tovra::memory::markdown::detail {

namespace {

// Extra spellings that lead to an existing kind. The row count is part of the array's type, so it
// has to change together with the rows.
constexpr std::array<std::pair<std::string_view, SemanticKind>, 8> kSemanticKindAliases = {{
    {"why-this-document-exists", SemanticKind::objective},
    {"goals", SemanticKind::goal},
    {"testing-and-verification", SemanticKind::testing},
    {"acceptance-criteria", SemanticKind::acceptance},
    {"exit-criteria", SemanticKind::exit_gate},
    {"open-question", SemanticKind::open_questions},
    {"risk", SemanticKind::risks},
    {"non-goal", SemanticKind::non_goals},
}};

}  // namespace

SemanticKind semantic_kind_of_slug(std::string_view slug) {
    for (const auto& [kind, text] : kSemanticKindTexts) {
        if (text == slug) {
            return kind;
        }
    }
    // Aliases are tried after the kinds' own texts, so a kind's own text wins if a slug ever
    // stands in both tables.
    for (const auto& [alias, kind] : kSemanticKindAliases) {
        if (alias == slug) {
            return kind;
        }
    }
    return SemanticKind::none;
}

RelationshipKind relationship_kind_of_key(std::string_view leading_key) {
    for (const auto& [kind, text] : kRelationshipKindTexts) {
        if (text == leading_key) {
            return kind;
        }
    }
    return RelationshipKind::none;
}

}  // namespace tovra::memory::markdown::detail
