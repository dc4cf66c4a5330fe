#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "facts/positions/models.hpp"
#include "platform/cpython/owned_ref.hpp"

// The location objects that almost every fact carries, and the other small converters that the
// fact functions share. Each returns a new reference, or null with the Python error set; `path`
// is the caller's own object, passed on unchanged.
namespace tovra::extension::facts::model_objects {

using platform::cpython::OwnedRef;

// A (line, column) position, as the fact rows hold them: 1-based line, 0-based byte column.
using Position = tovra::facts::positions::LinePosition;

// SourceLocation(path, line, column).
OwnedRef location_object(PyObject* path, std::uint32_t line, std::uint32_t column);

// A tuple of SourceLocation, one per position, in order (the class fetched for each).
OwnedRef location_tuple(PyObject* path, std::span<const Position> positions);

// SourceRange(path, SourcePosition(start), SourcePosition(end)): both positions are built first
// (each fetching SourcePosition), then SourceRange is fetched.
OwnedRef source_range_object(PyObject* path, const tovra::facts::positions::SourceRangeRow& range);

// A frozenset of str.
OwnedRef frozen_names(std::span<const std::string> names);

// A tuple of str.
OwnedRef name_tuple(std::span<const std::string> names);

// A str, or None when there is no text.
OwnedRef optional_name(const std::optional<std::string>& name);

// A SourceLocation, or None when there is no position.
OwnedRef optional_location(PyObject* path, const std::optional<Position>& position);

// The same for decoded string values, which may hold lone surrogates: they cross as Python holds
// them ("surrogatepass").
OwnedRef value_tuple(std::span<const std::string> values);
OwnedRef optional_value(const std::optional<std::string>& value);

}  // namespace tovra::extension::facts::model_objects
