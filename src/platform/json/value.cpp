/*
 * Read-only access to a JSON value: each accessor checks which alternative the variant holds and
 * answers null or nothing on a mismatch, and returned pointers refer into the value itself.
 */
#include "platform/json/value.hpp"

#include <charconv>

namespace tovra::platform::json {

std::optional<bool> Value::as_bool() const noexcept {
    // The index is the alternative's place in Data, which kind() casts to Kind, so both orders
    // must match.
    if (const bool* value = std::get_if<1>(&data_)) {
        return *value;
    }
    return std::nullopt;
}

const std::string* Value::integer_text() const noexcept {
    const Integer* integer = std::get_if<2>(&data_);
    return integer == nullptr ? nullptr : &integer->digits;
}

const std::string* Value::as_str() const noexcept {
    return std::get_if<3>(&data_);
}

std::optional<std::int64_t> Value::as_nonnegative_i64() const noexcept {
    const std::string* text = integer_text();
    if (text == nullptr || text->empty()) {
        return std::nullopt;
    }
    const char* first = text->data();
    const char* last = first + text->size();
    if (*first == '+') {
        ++first;  // from_chars takes a minus sign but no plus sign
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // "12x" stops before last, "9223372036854775808" is out of range and a lone "+" has no digits;
    // "-0" passes as 0.
    if (error != std::errc() || end != last || value < 0) {
        return std::nullopt;
    }
    return value;
}

const Value* Value::field(std::string_view name) const noexcept {
    if (const Object* object = members()) {
        // A linear scan in stored order, so a later duplicate name is never reached.
        for (const Member& member : *object) {
            if (member.first == name) {
                return &member.second;
            }
        }
    }
    return nullptr;
}

}  // namespace tovra::platform::json
