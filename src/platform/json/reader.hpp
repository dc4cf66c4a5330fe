#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// A long string value of a document whose raw form is exactly what `write_string` writes for its
// text (every escape spelled as the writer spells it, no character the writer escapes left bare):
// the text as the value read holds it (its address and size, which stay while the value lives,
// moved or not) and where the raw form lies in the document, between the quotes.
struct CanonicalText {
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t raw_begin = 0;
    std::size_t raw_end = 0;
};

// `read`, also listing in `canonical_texts` (in document order) long string values written as the
// writer writes them; not every such value need be listed.
result::Result<Value, ReadError> read(std::string_view text, std::size_t maximum_depth,
                                      std::vector<CanonicalText>& canonical_texts);

}  // namespace tovra::platform::json
