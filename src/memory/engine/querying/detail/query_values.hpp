#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memory/engine/models.hpp"

namespace tovra::memory::engine::querying::detail {

// The size of the value written as JSON-like text, roughly: 4 for null, 5 for a boolean, the
// decimal digits (and sign) plus 2 for an integer, the bytes plus 2 for a text, the digits of
// the shortest decimal without exponent that reads back as the same real, and for lists and
// maps their brackets, separators, keys and items.
std::uint64_t approximate_bytes(const MemoryQueryValue& value);

// The name of an SQLite storage class: "Null", "Integer", "Real", "Text" or "Blob".
std::string_view storage_class_name(int type) noexcept;

// What `approximate_bytes` gives for each kind of value, from what SQLite holds: a null, an
// integer, a real, a text kept with `bytes` bytes and a blob of `bytes` bytes.
inline constexpr std::uint64_t kNullBytes = 4;
std::uint64_t integer_bytes(std::int64_t value) noexcept;
std::uint64_t real_bytes(double value) noexcept;
std::uint64_t text_bytes(std::uint64_t bytes) noexcept;
std::uint64_t blob_bytes(std::uint64_t bytes) noexcept;

// The bytes in lowercase hexadecimal, two digits each, in place of what `hex` held.
void write_hexadecimal(std::string_view bytes, std::string& hex);

}  // namespace tovra::memory::engine::querying::detail
