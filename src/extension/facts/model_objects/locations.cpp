/*
 * Turns C++ positions and name lists into the Python objects that facts carry. A location is made
 * by a direct call to its class, while a range goes through the table builder, which reads both of
 * its positions from one flat row. The two name functions share one template, so owned strings and
 * views fill a set in the same way.
 */
#include "extension/facts/model_objects/locations.hpp"

#include "extension/facts/model_objects/model_table.hpp"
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

namespace {

using tovra::facts::positions::SourceRangeRow;

constexpr auto kStartPosition = model("SourcePosition",
                                      field(&SourceRangeRow::start_line, integer),
                                      field(&SourceRangeRow::start_column, integer),
                                      field(&SourceRangeRow::start_offset, integer));
constexpr auto kEndPosition = model("SourcePosition",
                                    field(&SourceRangeRow::end_line, integer),
                                    field(&SourceRangeRow::end_column, integer),
                                    field(&SourceRangeRow::end_offset, integer));
constexpr auto kSourceRange = model("SourceRange",
                                    field(itself, caller_path),
                                    early(field(itself, object<kStartPosition>)),
                                    early(field(itself, object<kEndPosition>)));

}  // namespace

OwnedRef source_range_object(PyObject* path, const SourceRangeRow& range) {
    return object<kSourceRange>(range, Context{path});
}

namespace {

template <class Text>
OwnedRef frozen_set_of(std::span<const Text> names) {
    OwnedRef set(PyFrozenSet_New(nullptr));
    if (!set) {
        return set;
    }
    // PySet_Add may fill a frozenset only while it is new and unseen by other code, so filling
    // ends before the set is returned. A repeated name is kept once.
    for (const Text& name : names) {
        OwnedRef text = cpython::new_str(name);
        if (!text || PySet_Add(set.get(), text.get()) < 0) {
            return OwnedRef();
        }
    }
    return set;
}

}  // namespace

OwnedRef frozen_names(std::span<const std::string> names) {
    return frozen_set_of(names);
}

OwnedRef frozen_name_views(std::span<const std::string_view> names) {
    return frozen_set_of(names);
}

}  // namespace tovra::extension::facts::model_objects
