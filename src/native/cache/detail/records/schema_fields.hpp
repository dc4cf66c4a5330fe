#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "native/cache/models.hpp"

namespace tovra::native::cache::detail::records {

// The small checks every generation record is built from. None of them throws: a value that
// breaks a rule is simply not accepted.

// An object with exactly these members (as many entries as names, every name present).
bool exact_fields(const CanonicalValue& value, std::initializer_list<std::string_view> names);

// A text that may be absent: null gives an absent text, a string its text, anything else is not
// accepted (the outer optional is empty).
std::optional<std::optional<std::string>> optional_string(const CanonicalValue& value);

// A fingerprint: 64 characters of 0-9 and a-f.
bool is_fingerprint(std::string_view text);

// A fingerprint that may be absent: null or a fingerprint string; anything else is not accepted.
std::optional<std::optional<std::string>> optional_fingerprint(const CanonicalValue& value);

// A rule code the cache keeps: "TF", an upper-case letter and three digits, or "X", upper-case
// letters and at least one digit up to the end.
bool valid_rule_code(std::string_view code);

// A repository-relative path: ordinary names joined by "/", with no backslash, not beginning
// with "/", no ".." name and no leading "." name; empty and inner "." names are tolerated. The
// root "." itself only where `allow_dot` says so.
bool valid_relative_path(std::string_view path, bool allow_dot);

// The member's text when the object has a string member of that name; null otherwise.
const std::string* string_field(const CanonicalValue& value, std::string_view name);

// The member's boolean when the object has a boolean member of that name.
std::optional<bool> bool_field(const CanonicalValue& value, std::string_view name);

}  // namespace tovra::native::cache::detail::records
