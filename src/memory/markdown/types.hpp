#pragma once

#include <cstddef>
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

// The lower-case text form of a kind, as the index presents it: one row per kind.
template <class Kind>
struct KindText {
    Kind kind;
    std::string_view text;
};

inline constexpr KindText<SemanticKind> kSemanticKindTexts[] = {
    {SemanticKind::status, "status"},
    {SemanticKind::context, "context"},
    {SemanticKind::background, "background"},
    {SemanticKind::objective, "objective"},
    {SemanticKind::goal, "goal"},
    {SemanticKind::principles, "principles"},
    {SemanticKind::contract, "contract"},
    {SemanticKind::constraints, "constraints"},
    {SemanticKind::boundaries, "boundaries"},
    {SemanticKind::phase, "phase"},
    {SemanticKind::stage, "stage"},
    {SemanticKind::milestone, "milestone"},
    {SemanticKind::checkpoint, "checkpoint"},
    {SemanticKind::testing, "testing"},
    {SemanticKind::verification, "verification"},
    {SemanticKind::acceptance, "acceptance"},
    {SemanticKind::exit_gate, "exit-gate"},
    {SemanticKind::evidence, "evidence"},
    {SemanticKind::outcome, "outcome"},
    {SemanticKind::risks, "risks"},
    {SemanticKind::open_questions, "open-questions"},
    {SemanticKind::deferred, "deferred"},
    {SemanticKind::non_goals, "non-goals"},
    {SemanticKind::relationships, "relationships"},
    {SemanticKind::supersession, "supersession"},
};

inline constexpr KindText<RelationshipKind> kRelationshipKindTexts[] = {
    {RelationshipKind::related, "related"},
    {RelationshipKind::depends_on, "depends-on"},
    {RelationshipKind::supersedes, "supersedes"},
    {RelationshipKind::discovered_from, "discovered-from"},
    {RelationshipKind::implements, "implements"},
    {RelationshipKind::documents, "documents"},
};

// The text of the kind's row; none has no row and no text (empty).
template <class Kind, std::size_t N>
constexpr std::string_view text_in(const KindText<Kind> (&rows)[N], Kind kind) {
    for (const KindText<Kind>& row : rows) {
        if (row.kind == kind) {
            return row.text;
        }
    }
    return "";
}

constexpr std::string_view text_of(SemanticKind kind) {
    return text_in(kSemanticKindTexts, kind);
}

constexpr std::string_view text_of(RelationshipKind kind) {
    return text_in(kRelationshipKindTexts, kind);
}

constexpr std::string_view text_of(ListKind kind) {
    return kind == ListKind::ordered ? "ordered" : "unordered";
}

constexpr std::string_view text_of(CheckboxState state) {
    switch (state) {
        case CheckboxState::open:
            return "open";
        case CheckboxState::done:
            return "done";
        case CheckboxState::skipped:
            return "skipped";
        case CheckboxState::custom:
            return "custom";
    }
    return "";
}

constexpr std::string_view text_of(LinkSyntaxKind kind) {
    switch (kind) {
        case LinkSyntaxKind::markdown:
            return "markdown";
        case LinkSyntaxKind::external_url:
            return "external-url";
        case LinkSyntaxKind::wikilink:
            return "wikilink";
        case LinkSyntaxKind::embed:
            return "embed";
    }
    return "";
}

}  // namespace tovra::memory::markdown
