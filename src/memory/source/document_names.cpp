/*
 * Takes document file names apart and checks skill names, without touching the file system.
 * Parsing cuts a name from the outside in: extension, "__" separator, timestamp, kind prefix, then
 * slug. The first failed step returns, so the order of the steps decides which diagnostic a name
 * with several faults gets. Documents and skills share one slug rule, and document_identity builds
 * the key that names either of them.
 */
#include "memory/source/document_names.hpp"

#include <algorithm>
#include <array>

namespace tovra::memory::source {
namespace {

using platform::result::failure;

// Eight date digits, "T", six time digits, "_", six fraction digits and "Z": 8 + 1 + 6 + 1 + 6 + 1
// = 23.
constexpr std::size_t kTimestampLength = 23;
constexpr std::string_view kExtension = ".md";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

// The decimal number of the digits in [from, from + count).
int number_at(std::string_view text, std::size_t from, std::size_t count) {
    // The range must already be known to hold digits. Callers here read at most four, so the value
    // cannot overflow an int.
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool is_leap_year(int year) {
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table. is_valid_timestamp tests that earlier in
    // its && chain.
    return month == 2 && is_leap_year(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// YYYYMMDDTHHMMSS_ffffffZ, a real instant (no leap second); the fraction is any six digits.
bool is_valid_timestamp(std::string_view stamp) {
    // Reads up to index 22, so the caller must pass the full 23 characters.
    if (stamp[8] != 'T' || stamp[15] != '_' || stamp[22] != 'Z') {
        return false;
    }
    for (std::size_t i = 0; i < 22; ++i) {
        if (i != 8 && i != 15 && !is_digit(stamp[i])) {
            return false;
        }
    }
    const int year = number_at(stamp, 0, 4);
    const int month = number_at(stamp, 4, 2);
    const int day = number_at(stamp, 6, 2);
    // 20240229 passes because February 2024 has 29 days; 20230229 fails against 28.
    return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month) &&
           number_at(stamp, 9, 2) <= 23 && number_at(stamp, 11, 2) <= 59 &&
           number_at(stamp, 13, 2) <= 59;
}

// No prefix of these categories begins another, so at most one can match. A category missing here
// would make its files fail with missing_task_category.
constexpr std::array<TaskCategory, 6> kCategoriesInMatchOrder = {
    TaskCategory::spike,   TaskCategory::fix,      TaskCategory::performance,
    TaskCategory::feature, TaskCategory::refactor, TaskCategory::chore,
};

// Compares lower case only, which is enough after the slug check in validate_skill_name. "com1" to
// "com9" are reserved; "com0" and "com10" are not.
bool is_reserved_device_name(std::string_view name) {
    if (name.size() == 3) {
        return name == "con" || name == "prn" || name == "aux" || name == "nul";
    }
    return name.size() == 4 && (name.substr(0, 3) == "lpt" || name.substr(0, 3) == "com") &&
           name[3] >= '1' && name[3] <= '9';
}

}  // namespace

bool is_valid_slug(std::string_view slug) {
    // The empty test guards front() and back(), which are undefined on an empty view.
    if (slug.empty() || !is_lower(slug.front()) || slug.back() == '-') {
        return false;
    }
    const bool allowed = std::all_of(slug.begin(), slug.end(),
                                     [](char c) { return is_lower(c) || is_digit(c) || c == '-'; });
    return allowed && slug.find("--") == std::string_view::npos;
}

platform::result::Result<DocumentName, DiscoveryDiagnosticKind> parse_document_name(
    std::string_view name, ArtifactKind kind) {
    if (name.size() < kExtension.size() ||
        name.substr(name.size() - kExtension.size()) != kExtension) {
        return failure(DiscoveryDiagnosticKind::unparsable_file_name);
    }
    const std::string_view stem = name.substr(0, name.size() - kExtension.size());
    // The single "_" inside the timestamp does not match. A second "__" further on ends up in the
    // slug, which allows no underscore.
    const std::size_t separator = stem.find("__");
    if (separator == std::string_view::npos || kind == ArtifactKind::skill) {
        return failure(DiscoveryDiagnosticKind::unparsable_file_name);
    }
    // The separator's position proves that 23 characters exist before is_valid_timestamp indexes
    // them.
    if (separator != kTimestampLength || !is_valid_timestamp(stem.substr(0, kTimestampLength))) {
        return failure(DiscoveryDiagnosticKind::invalid_timestamp);
    }
    std::string_view rest = stem.substr(kTimestampLength + 2);
    DocumentName parsed;
    if (kind == ArtifactKind::task) {
        for (const TaskCategory category : kCategoriesInMatchOrder) {
            // substr shortens the count when `rest` is too short, so a truncated name simply fails
            // to match.
            if (rest.substr(0, file_name_prefix(category).size()) == file_name_prefix(category)) {
                parsed.task_category = category;
                break;
            }
        }
        if (!parsed.task_category) {
            return failure(DiscoveryDiagnosticKind::missing_task_category);
        }
        rest.remove_prefix(file_name_prefix(*parsed.task_category).size());
    } else {
        const std::string_view prefix = kind == ArtifactKind::note ? "NOTE-" : "ADR-";
        if (rest.substr(0, prefix.size()) != prefix) {
            return failure(DiscoveryDiagnosticKind::missing_artifact_prefix);
        }
        rest.remove_prefix(prefix.size());
    }
    if (!is_valid_slug(rest)) {
        return failure(DiscoveryDiagnosticKind::invalid_slug);
    }
    // "20240229T235959_000001Z__FIX-null-check.md" read as a task ends here with the first 23
    // characters, category fix and slug "null-check".
    parsed.creation_timestamp = name.substr(0, kTimestampLength);
    parsed.slug = rest;
    return parsed;
}

std::optional<DiscoveryDiagnosticKind> validate_skill_name(std::string_view name) {
    if (!is_valid_slug(name)) {
        return DiscoveryDiagnosticKind::invalid_slug;
    }
    if (is_reserved_device_name(name)) {
        return DiscoveryDiagnosticKind::reserved_skill_name;
    }
    return std::nullopt;
}

// Checks nothing itself. The slug is not part of the identity, so two tasks with the same
// timestamp share one even if their slugs differ.
DocumentIdentity document_identity(ArtifactKind kind, std::string_view timestamp_or_name) {
    DocumentIdentity identity(identity_word(kind));
    identity += ':';
    identity += timestamp_or_name;
    return identity;
}

}  // namespace tovra::memory::source
