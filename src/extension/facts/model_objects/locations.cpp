#include "extension/facts/model_objects/locations.hpp"

#include <vector>

#include "extension/facts/model_objects/model_types.hpp"
#include "platform/cpython/values.hpp"

namespace tovra::extension::facts::model_objects {

namespace cpython = platform::cpython;

OwnedRef location_object(PyObject* path, std::uint32_t line, std::uint32_t column) {
    OwnedRef type = model_type("SourceLocation");
    if (!type) {
        return type;
    }
    OwnedRef line_object = cpython::new_int(line);
    OwnedRef column_object = cpython::new_int(column);
    return cpython::call(type.get(), {path, line_object.get(), column_object.get()});
}

OwnedRef location_tuple(PyObject* path, std::span<const Position> positions) {
    std::vector<OwnedRef> items;
    items.reserve(positions.size());
    for (const auto& [line, column] : positions) {
        items.push_back(location_object(path, line, column));
        if (!items.back()) {
            return OwnedRef();
        }
    }
    return cpython::tuple_of(std::move(items));
}

namespace {

// SourcePosition(line, column, offset).
OwnedRef position_object(std::uint32_t line, std::uint32_t column, std::uint32_t offset) {
    OwnedRef type = model_type("SourcePosition");
    if (!type) {
        return type;
    }
    const OwnedRef line_object = cpython::new_int(line);
    const OwnedRef column_object = cpython::new_int(column);
    const OwnedRef offset_object = cpython::new_int(offset);
    return cpython::call(type.get(), {line_object.get(), column_object.get(), offset_object.get()});
}

}  // namespace

OwnedRef source_range_object(PyObject* path, const tovra::facts::positions::SourceRangeRow& range) {
    const OwnedRef start =
        position_object(range.start_line, range.start_column, range.start_offset);
    if (!start) {
        return {};
    }
    const OwnedRef end = position_object(range.end_line, range.end_column, range.end_offset);
    if (!end) {
        return {};
    }
    const OwnedRef type = model_type("SourceRange");
    if (!type) {
        return {};
    }
    return cpython::call(type.get(), {path, start.get(), end.get()});
}

OwnedRef frozen_names(std::span<const std::string> names) {
    OwnedRef set(PyFrozenSet_New(nullptr));
    if (!set) {
        return set;
    }
    for (const std::string& name : names) {
        OwnedRef text = cpython::new_str(name);
        if (!text || PySet_Add(set.get(), text.get()) < 0) {
            return OwnedRef();
        }
    }
    return set;
}

OwnedRef optional_name(const std::optional<std::string>& name) {
    return name ? cpython::new_str(*name) : cpython::none();
}

OwnedRef optional_location(PyObject* path, const std::optional<Position>& position) {
    return position ? location_object(path, position->line, position->column) : cpython::none();
}

namespace {

template <OwnedRef (*make)(std::string_view)>
OwnedRef text_tuple(std::span<const std::string> texts) {
    std::vector<OwnedRef> items;
    items.reserve(texts.size());
    for (const std::string& text : texts) {
        items.push_back(make(text));
        if (!items.back()) {
            return OwnedRef();
        }
    }
    return cpython::tuple_of(std::move(items));
}

}  // namespace

OwnedRef name_tuple(std::span<const std::string> names) {
    return text_tuple<cpython::new_str>(names);
}

OwnedRef value_tuple(std::span<const std::string> values) {
    return text_tuple<cpython::new_str_surrogates>(values);
}

OwnedRef optional_value(const std::optional<std::string>& value) {
    return value ? cpython::new_str_surrogates(*value) : cpython::none();
}

}  // namespace tovra::extension::facts::model_objects
