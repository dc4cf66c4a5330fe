#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "memory/engine/models.hpp"
#include "platform/sqlite/statement.hpp"

namespace tovra::memory::engine::querying::detail {

// The value in `column` of the statement's current row: NULL, an integer as its decimal text, a
// real, a text (bytes that are not UTF-8 replaced by U+FFFD) or a blob as the map
// ("$type": "blob", "hex": its bytes in lowercase hexadecimal). A text known to be valid UTF-8
// (`valid_text`) is copied as it is, without a second look at its bytes.
MemoryQueryValue encode_value(const platform::sqlite::Statement& statement, int column,
                              bool valid_text = false);

// The size of the value written as JSON-like text, roughly: 4 for null, 5 for a boolean, the
// decimal digits (and sign) plus 2 for an integer, the bytes plus 2 for a text, the digits of
// the shortest decimal without exponent that reads back as the same real, and for lists and
// maps their brackets, separators, keys and items.
std::uint64_t approximate_bytes(const MemoryQueryValue& value);

// The name of an SQLite storage class: "Null", "Integer", "Real", "Text" or "Blob".
std::string_view storage_class_name(int type) noexcept;

// What `approximate_bytes` gives for the value that `encode_value` would make of the column, read
// from SQLite without copying the value. Nothing for a text that is not valid UTF-8, whose size is
// known only once decoded.
std::optional<std::uint64_t> approximate_column_bytes(const platform::sqlite::Statement& statement,
                                                      int column);

}  // namespace tovra::memory::engine::querying::detail
