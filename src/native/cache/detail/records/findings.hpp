#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::records {

// The four lists a file reports (faults, warnings, applied exception keys, threshold override
// uses) and the contribution that gathers them. Each check accepts the whole list or nothing;
// an empty list is accepted.

// Faults (or warnings) of the file at `path`: objects of exactly code, column, line, message,
// path and remediation; a code the cache keeps; the file's own path; a message text; line null or
// at least 1; column null or at least 0, and null whenever line is; remediation null or a text.
bool decode_faults(const CanonicalValue& value, std::string_view path);

// Applied exception keys of the file at `path`: objects of exactly path (the file's), rule (a
// code the cache keeps) and symbol (null, or one or two dotted ASCII identifiers), strictly
// ascending by (rule, path, symbol) with a null symbol as the empty text.
bool decode_exceptions(const CanonicalValue& value, std::string_view path);

// Threshold override uses: objects of exactly effective_value, matched_pattern, override_order,
// reason, repository_path and threshold; threshold and matched_pattern non-empty, reason not
// blank, repository_path relative (not "."), the two integers at least 0; no two alike.
bool decode_threshold_uses(const CanonicalValue& value);

// The four lists of an object that has all four members (faults, warnings, applied exception keys,
// threshold override uses) are valid for the file at `path`.
bool valid_finding_lists(const CanonicalValue& value, std::string_view path);

// The path of a contribution: an object of exactly applied_exception_keys, faults, path,
// threshold_override_uses and warnings, whose four lists are valid for its path and not all empty.
std::optional<std::string> valid_contribution(const CanonicalValue& value);

// The contribution of a file result payload of the file at `path`: its four lists and its path,
// members sorted by name, the lists moved out of the payload; nothing when a list is missing or
// all four are empty.
std::optional<CanonicalValue> collection_contribution(CanonicalValue payload,
                                                      std::string_view path);

}  // namespace tovra::native::cache::detail::records
