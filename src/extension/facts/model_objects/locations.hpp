#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "facts/positions/models.hpp"
#include "platform/cpython/owned_ref.hpp"

// The location objects that almost every fact carries and the frozensets of names, which the
// converters of model_table.hpp build. Each returns a new reference, or null with the Python
// error set; `path` is the caller's own object, passed on unchanged.
namespace tovra::extension::facts::model_objects {

using platform::cpython::OwnedRef;

// A (line, column) position, as the fact rows hold them: 1-based line, 0-based byte column.
using Position = tovra::facts::positions::LinePosition;

// SourceLocation(path, line, column).
OwnedRef location_object(PyObject* path, std::uint32_t line, std::uint32_t column);

// SourceRange(path, SourcePosition(start), SourcePosition(end)): both positions are built first
// (each fetching SourcePosition), then SourceRange is fetched.
OwnedRef source_range_object(PyObject* path, const tovra::facts::positions::SourceRangeRow& range);

// A frozenset of str.
OwnedRef frozen_names(std::span<const std::string> names);
OwnedRef frozen_name_views(std::span<const std::string_view> names);


}  // namespace tovra::extension::facts::model_objects
