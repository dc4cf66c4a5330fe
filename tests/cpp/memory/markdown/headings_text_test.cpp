// Slugs, kind lookups and the phase reading of heading texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "memory/markdown/detail/kind_lookups.hpp"
#include "memory/markdown/detail/phase_rule.hpp"
#include "memory/markdown/detail/slug.hpp"

namespace tovra::memory::markdown::detail {
namespace {

// White space and hyphens separate runs, however many stand together, while other punctuation
// disappears without separating: "A -- B" gives "a-b" but "a.b" gives "ab". Nothing is left at the
// ends, and text without letters or numbers gives an empty slug. Literals are split where the next
// letter, such as "b" or "e", would be read as part of a hex escape.
TEST(Slug, JoinsAlphanumericRunsWithSingleHyphens) {
    const struct {
        const char* text;
        const char* slug;
    } cases[] = {
        {"Open Questions", "open-questions"},
        {"Why this document exists", "why-this-document-exists"},
        {"Exit  Gate", "exit-gate"},
        {"A+ Grade", "a-grade"},
        {"don't panic", "dont-panic"},
        {"_private_", "private"},
        {"A -- B", "a-b"},
        {"a.b", "ab"},
        {"Phase 2: Rollout", "phase-2-rollout"},
        {"Testing and Verification", "testing-and-verification"},
        {"Testing & Verification", "testing-verification"},
        {"Non-Goals", "non-goals"},
        {"Stra\xC3\x9F"
         "e \xC3\x9C"
         "ber",
         "stra\xC3\x9F"
         "e-\xC3\xBC"
         "ber"},
        {"!!!", ""},
        {"", ""},
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul"},  // full lower-casing of a dotted capital I
        {"x\xC2\xB2 \xE2\x85\xA7", "x\xC2\xB2-\xE2\x85\xB7"},  // numeric characters count
        {" \xE3\x80\x80"
         "a\xC2\xA0"
         "b ",
         "a-b"},  // Unicode white space separates
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slug(c.text), c.slug) << c.text;
    }
}

// The lookup expects a finished slug and does not lower-case it, so "Status" finds nothing.
// Singular and plural forms lead to the same kind, as "risk" does to risks, but a known slug at
// the start of a longer one does not count. "&" leaves no word in a slug, so the heading "Testing
// & Verification" becomes "testing-verification" and has no kind, unlike the form with "and".
TEST(SemanticKindLookup, MatchesWholeSlugsAndAliases) {
    const struct {
        const char* slug;
        SemanticKind kind;
    } cases[] = {
        {"status", SemanticKind::status},
        {"exit-gate", SemanticKind::exit_gate},
        {"supersession", SemanticKind::supersession},
        {"why-this-document-exists", SemanticKind::objective},
        {"goals", SemanticKind::goal},
        {"testing-and-verification", SemanticKind::testing},
        {"acceptance-criteria", SemanticKind::acceptance},
        {"exit-criteria", SemanticKind::exit_gate},
        {"open-question", SemanticKind::open_questions},
        {"risk", SemanticKind::risks},
        {"non-goal", SemanticKind::non_goals},
        {"open-questions-and-risks", SemanticKind::none},
        {"testing-verification", SemanticKind::none},
        {"Status", SemanticKind::none},
        {"", SemanticKind::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(semantic_kind_of_slug(c.slug), c.kind) << c.slug;
    }
}

// Keys are compared as written, without passing through slug(), so neither a capital nor an
// underscore in place of the hyphen is forgiven. text_of goes the other way and gives the
// hyphenated spelling; for none it gives empty text, which the slug lookup above also reads as
// none.
TEST(RelationshipKindLookup, IsExactAndCaseSensitive) {
    EXPECT_EQ(relationship_kind_of_key("related"), RelationshipKind::related);
    EXPECT_EQ(relationship_kind_of_key("depends-on"), RelationshipKind::depends_on);
    EXPECT_EQ(relationship_kind_of_key("discovered-from"), RelationshipKind::discovered_from);
    EXPECT_EQ(relationship_kind_of_key("documents"), RelationshipKind::documents);
    EXPECT_EQ(relationship_kind_of_key("Depends-on"), RelationshipKind::none);
    EXPECT_EQ(relationship_kind_of_key("depends_on"), RelationshipKind::none);
    EXPECT_EQ(text_of(RelationshipKind::depends_on), "depends-on");
    EXPECT_EQ(text_of(SemanticKind::open_questions), "open-questions");
    EXPECT_EQ(text_of(SemanticKind::none), "");
}

// The phase word must come first and stand whole, in upper or lower case; "Phases 1" and "Phase-1"
// do not qualify. A key holds a digit and has at most eight characters, so "12345678" is one while
// "two", "1.2" and "123456789" are not. Without a key there is no title either: "Phase 1.2 Setup"
// keeps only its kind. Parentheses around the key and any mix of blanks, ":" and "-" before the
// title are dropped, so "PHASE 3 -: - Go live" gives "3" and "Go live".
TEST(PhaseRule, ReadsKeyAndTitleAfterAPhaseWord) {
    const struct {
        const char* text;
        std::optional<SemanticKind> kind;  // none: not a phase heading
        std::optional<std::string> key;
        std::optional<std::string> title;
    } cases[] = {
        {"Phase 2: Rollout", SemanticKind::phase, "2", "Rollout"},
        {"Milestone M3 - Beta launch", SemanticKind::milestone, "M3", "Beta launch"},
        {"stage (1a): Setup", SemanticKind::stage, "1a", "Setup"},
        {"Checkpoint: 7", SemanticKind::checkpoint, "7", std::nullopt},
        {"Phase two", SemanticKind::phase, std::nullopt, std::nullopt},
        {"Phase 1.2 Setup", SemanticKind::phase, std::nullopt, std::nullopt},
        {"Phase 123456789", SemanticKind::phase, std::nullopt, std::nullopt},
        {"Phase 12345678", SemanticKind::phase, "12345678", std::nullopt},
        {"PHASE 3 -: - Go live", SemanticKind::phase, "3", "Go live"},
        {"Phase", SemanticKind::phase, std::nullopt, std::nullopt},
        {"**Phase** 4\xC2\xA0Launch", SemanticKind::phase, "4", "Launch"},
        {"Phase-1", std::nullopt, std::nullopt, std::nullopt},
        {"Phases 1", std::nullopt, std::nullopt, std::nullopt},
        {"Risks", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<PhaseHeading> phase = read_phase_heading(c.text);
        // Once both sides agree here, a phase that was read implies an expected kind, so *c.kind
        // below is valid. ASSERT leaves the test on a mismatch, before that read.
        ASSERT_EQ(phase.has_value(), c.kind.has_value()) << c.text;
        if (phase) {
            EXPECT_EQ(phase->kind, *c.kind) << c.text;
            EXPECT_EQ(phase->phase_key, c.key) << c.text;
            EXPECT_EQ(phase->phase_title, c.title) << c.text;
        }
    }
}

}  // namespace
}  // namespace tovra::memory::markdown::detail
