#pragma once

#include <optional>
#include <string_view>

#include "memory/source/models.hpp"
#include "memory/source/types.hpp"
#include "platform/result/result.hpp"

namespace tovra::memory::source {

// The parts of the file name of a task, note or decision: YYYYMMDDTHHMMSS_ffffffZ (a real UTC
// instant), "__", the kind's prefix ("NOTE-", "ADR-" or a task category's), the slug, ".md".
// A name that breaks a rule gives the kind of the first rule broken: 3 when it is no ".md" name
// with "__", 4 for the timestamp, 5 for a missing note or decision prefix, 6 for a missing task
// category, 7 for the slug.
platform::result::Result<DocumentName, DiscoveryDiagnosticKind> parse_document_name(
    std::string_view name, ArtifactKind kind);

// Nothing for a valid skill name (a slug that is no reserved device name such as "con" or
// "com1"); otherwise kind 7 (not a slug) or 8 (reserved).
std::optional<DiscoveryDiagnosticKind> validate_skill_name(std::string_view name);

// Kebab-case: lower-case ASCII letters and digits in groups joined by single "-", starting with
// a letter.
bool is_valid_slug(std::string_view slug);

// The identity word of the kind, ":" and the timestamp (or, for a skill, the skill name).
DocumentIdentity document_identity(ArtifactKind kind, std::string_view timestamp_or_name);

}  // namespace tovra::memory::source
