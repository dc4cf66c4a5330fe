#include "memory/markdown/detail/kind_lookups.hpp"

#include <array>
#include <utility>

namespace tovra::memory::markdown::detail {

namespace {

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
    for (std::size_t code = 0; code < kSemanticKindTexts.size(); ++code) {
        if (kSemanticKindTexts[code] == slug) {
            return static_cast<SemanticKind>(code);
        }
    }
    for (const auto& [alias, kind] : kSemanticKindAliases) {
        if (alias == slug) {
            return kind;
        }
    }
    return SemanticKind::none;
}

RelationshipKind relationship_kind_of_key(std::string_view leading_key) {
    for (std::size_t code = 0; code < kRelationshipKindTexts.size(); ++code) {
        if (kRelationshipKindTexts[code] == leading_key) {
            return static_cast<RelationshipKind>(code);
        }
    }
    return RelationshipKind::none;
}

}  // namespace tovra::memory::markdown::detail
