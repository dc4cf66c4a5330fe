#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "facts/positions/models.hpp"
#include "platform/cpython/owned_ref.hpp"

// The location objects that almost every fact carries, and the other small converters that the
// fact functions share. Each returns a new reference, or null with the Python error set; `path`
// is the caller's own object, passed on unchanged.
namespace tovra::facts::extension::detail::conversion {

using platform::cpython::OwnedRef;

// A (line, column) pair: 1-based line, 0-based byte column.
using Position = std::pair<std::uint32_t, std::uint32_t>;

// SourceLocation(path, line, column).
OwnedRef location_object(PyObject* path, std::uint32_t line, std::uint32_t column);

// A tuple of SourceLocation, one per position, in order (the class fetched for each).
OwnedRef location_tuple(PyObject* path, std::span<const Position> positions);

// SourceRange(path, SourcePosition(start), SourcePosition(end)): both positions are built first
// (each fetching SourcePosition), then SourceRange is fetched.
OwnedRef source_range_object(PyObject* path, const positions::SourceRangeRow& range);

// A frozenset of str.
OwnedRef frozen_names(std::span<const std::string> names);

// A tuple of str.
OwnedRef name_tuple(std::span<const std::string> names);

}  // namespace tovra::facts::extension::detail::conversion
