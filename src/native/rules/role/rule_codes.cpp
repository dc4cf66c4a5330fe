/*
 * Recognises the two spellings of a rule code by their characters alone; whether such a rule
 * exists is not asked. Case tests are plain ASCII ranges, independent of the locale.
 */
#include "native/rules/role/rule_codes.hpp"

#include <algorithm>

namespace tovra::native::rules::role {
namespace {

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_core_code(std::string_view text) {
    // The size test comes first and keeps `text[2]` in range.
    return text.size() == 6 && text.starts_with("TF") && is_upper(text[2]) &&
           std::all_of(text.begin() + 3, text.end(), is_digit);
}

bool is_custom_code(std::string_view text) {
    if (!text.starts_with('X')) {
        return false;
    }
    // Marks the end of the letters. `XAB12` leaves `12` and passes, `XAB` leaves nothing and
    // fails, `XA1B` fails at the last letter.
    const auto digits = std::find_if_not(text.begin() + 1, text.end(), is_upper);
    return digits != text.end() && std::all_of(digits, text.end(), is_digit);
}

}  // namespace

bool is_rule_code(std::string_view text) noexcept {
    return is_core_code(text) || is_custom_code(text);
}

}  // namespace tovra::native::rules::role
