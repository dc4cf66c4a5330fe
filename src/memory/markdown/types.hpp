#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tovra::memory::markdown {

// The recognised role of a heading. Phase, stage, milestone and checkpoint are the phase-like
// kinds.
enum class SemanticKind : std::uint8_t {
    status = 0,
    context = 1,
    background = 2,
    objective = 3,
    goal = 4,
    principles = 5,
    contract = 6,
    constraints = 7,
    boundaries = 8,
    phase = 9,
    stage = 10,
    milestone = 11,
    checkpoint = 12,
    testing = 13,
    verification = 14,
    acceptance = 15,
    exit_gate = 16,
    evidence = 17,
    outcome = 18,
    risks = 19,
    open_questions = 20,
    deferred = 21,
    non_goals = 22,
    relationships = 23,
    supersession = 24,
    none = 255,
};

// The kind of list that directly holds a list item.
enum class ListKind : std::uint8_t {
    ordered = 0,
    unordered = 1,
};

// The state that the character between a checkbox's brackets stands for.
enum class CheckboxState : std::uint8_t {
    open = 0,     // a space
    done = 1,     // x or X
    skipped = 2,  // "/"
    custom = 3,   // any other character
};

// The relationship that a list item's leading key names; its links carry it.
enum class RelationshipKind : std::uint8_t {
    related = 0,
    depends_on = 1,
    supersedes = 2,
    discovered_from = 3,
    implements = 4,
    documents = 5,
    none = 255,
};

// How a link was written.
enum class LinkSyntaxKind : std::uint8_t {
    markdown = 0,      // a markdown link to a target inside the memory
    external_url = 1,  // a markdown link with a scheme or network path, an autolink, a bare address
    wikilink = 2,      // [[target]]
    embed = 3,         // ![[target]]
};

namespace detail {

inline constexpr std::array<std::string_view, 25> kSemanticKindTexts = {
    "status",         "context",   "background",  "objective",     "goal",
    "principles",     "contract",  "constraints", "boundaries",    "phase",
    "stage",          "milestone", "checkpoint",  "testing",       "verification",
    "acceptance",     "exit-gate", "evidence",    "outcome",       "risks",
    "open-questions", "deferred",  "non-goals",   "relationships", "supersession",
};

inline constexpr std::array<std::string_view, 6> kRelationshipKindTexts = {
    "related", "depends-on", "supersedes", "discovered-from", "implements", "documents",
};

}  // namespace detail

// The lower-case text forms under which the index presents the codes; none has no text (empty).
constexpr std::string_view text_of(SemanticKind kind) {
    const auto code = static_cast<std::size_t>(kind);
    return code < detail::kSemanticKindTexts.size() ? detail::kSemanticKindTexts[code] : "";
}

constexpr std::string_view text_of(RelationshipKind kind) {
    const auto code = static_cast<std::size_t>(kind);
    return code < detail::kRelationshipKindTexts.size() ? detail::kRelationshipKindTexts[code] : "";
}

constexpr std::string_view text_of(ListKind kind) {
    return kind == ListKind::ordered ? "ordered" : "unordered";
}

constexpr std::string_view text_of(CheckboxState state) {
    constexpr std::array<std::string_view, 4> texts = {"open", "done", "skipped", "custom"};
    return texts[static_cast<std::size_t>(state)];
}

constexpr std::string_view text_of(LinkSyntaxKind kind) {
    constexpr std::array<std::string_view, 4> texts = {"markdown", "external-url", "wikilink",
                                                       "embed"};
    return texts[static_cast<std::size_t>(kind)];
}

}  // namespace tovra::memory::markdown
