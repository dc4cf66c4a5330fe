/*
 * Checks and reads single fields of record payloads, reporting a refusal through the return value:
 * false, a null pointer or an empty optional. The code and fingerprint tests work on plain text,
 * while the field readers first look up a member and then test its type, so a missing member and
 * one of the wrong type look the same to the caller.
 */
#include "native/cache/detail/records/schema_fields.hpp"

#include <algorithm>

#include "native/cache/detail/persistence/record_keys.hpp"

namespace tovra::native::cache::detail::records {
namespace {

constexpr std::size_t kFingerprintLength = 64;

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_lower_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f');
}

// "TF", one upper-case letter, three digits.
bool is_core_code(std::string_view code) {
    return code.size() == 6 && code.starts_with("TF") && is_upper(code[2]) && is_digit(code[3]) &&
           is_digit(code[4]) && is_digit(code[5]);
}

// "X", upper-case letters, then one or more digits to the end.
bool is_extension_code(std::string_view code) {
    if (!code.starts_with('X')) {
        return false;
    }
    code.remove_prefix(1);
    // Splits the text after the X at its first character that is not an upper-case letter. For
    // "XAB12" the rest from there is "12" and passes; "XAB" has no such character and "XA1B" has a
    // letter after the digit, so both fail. The letters may be missing: "X1" passes.
    const auto digits = std::find_if_not(code.begin(), code.end(), is_upper);
    return digits != code.end() && std::all_of(digits, code.end(), is_digit);
}

}  // namespace

// The names must be distinct. With the names a and a, an object with members a and b would pass,
// since the sizes match and a is found twice.
bool exact_fields(const CanonicalValue& value, std::initializer_list<std::string_view> names) {
    const CanonicalValue::Object* members = value.members();
    if (members == nullptr || members->size() != names.size()) {
        return false;
    }
    return std::all_of(names.begin(), names.end(),
                       [&](std::string_view name) { return value.field(name) != nullptr; });
}

std::optional<std::optional<std::string>> optional_string(const CanonicalValue& value) {
    if (value.is_null()) {
        // The inner type is spelled out because std::nullopt here would empty the outer optional,
        // which means refusal rather than an absent text.
        return std::optional<std::string>();
    }
    if (const std::string* text = value.as_str()) {
        return std::optional<std::string>(*text);
    }
    return std::nullopt;
}

bool is_fingerprint(std::string_view text) {
    return text.size() == kFingerprintLength &&
           std::all_of(text.begin(), text.end(), is_lower_hex_digit);
}

std::optional<std::optional<std::string>> optional_fingerprint(const CanonicalValue& value) {
    auto text = optional_string(value);
    // The three levels are refusal, absent text and text: null skips the fingerprint test and is
    // returned as an accepted, absent value.
    if (!text || (*text && !is_fingerprint(**text))) {
        return std::nullopt;
    }
    return text;
}

bool valid_rule_code(std::string_view code) {
    return is_core_code(code) || is_extension_code(code);
}

bool valid_relative_path(std::string_view path, bool allow_dot) {
    // The root is settled before the record key check, so `allow_dot` alone decides it.
    if (path == ".") {
        return allow_dot;
    }
    return path.find('\\') == std::string_view::npos && persistence::is_valid_record_key(path);
}

// The pointer leads into `value`, so it must not be used after that value is changed or destroyed.
const std::string* string_field(const CanonicalValue& value, std::string_view name) {
    const CanonicalValue* member = value.field(name);
    return member == nullptr ? nullptr : member->as_str();
}

// A stored false comes back as an optional that holds false, so callers must test for presence
// separately from the value.
std::optional<bool> bool_field(const CanonicalValue& value, std::string_view name) {
    const CanonicalValue* member = value.field(name);
    return member == nullptr ? std::nullopt : member->as_bool();
}

}  // namespace tovra::native::cache::detail::records
