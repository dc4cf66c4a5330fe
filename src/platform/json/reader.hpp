#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/result/result.hpp"

namespace tovra::platform::json {

// Why a text was refused, in words for people: what was expected and, for syntax errors, the
// line and column where reading stopped.
struct ReadError {
    std::string message;
};

// Reads one JSON document (RFC 8259, strict UTF-8, nothing but white space around the value).
// Object members keep their textual order. Refused besides syntax errors: a repeated key in one
// object, a number with a fraction or an exponent or outside the signed and unsigned 64-bit ranges
// (this system keeps integers only), and lists and objects nested deeper than `maximum_depth`.
// Runs in time linear in the text and never recurses, whatever the nesting.
result::Result<Value, ReadError> read(std::string_view text,
                                      std::size_t maximum_depth = kMaximumDepth);

}  // namespace tovra::platform::json
