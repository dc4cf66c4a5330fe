#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "extension/facts/model_objects/locations.hpp"
#include "extension/facts/model_objects/model_types.hpp"
#include "facts/positions/models.hpp"
#include "platform/cpython/owned_ref.hpp"
#include "platform/cpython/python.hpp"
#include "platform/cpython/values.hpp"

// How a fact row becomes a model object: a table per model class, a line per constructor
// argument, and one builder for every table.
//
//     constexpr auto kCommentFact = model("CommentFact",
//         field(itself, caller_path),
//         field(&CommentRow::line, integer),
//         field(&CommentRow::column, integer),
//         field(&CommentRow::text, text));
//
// A field reads its value from the row (a member pointer, an accessor, or `itself` for the whole
// row) and converts it into the object passed at its position; the class is called with the
// arguments positionally, in table order. Fields are built in table order, those marked `early`
// before the others. A table is built by:
//
// - `records<kModel>`: the tuple of one object per row, the class fetched once, before the first
//   row (so also for no rows);
// - `object<kModel>`: one object with its class fetched on its own, after the early fields and
//   before the others;
// - `build<kModel>(type, row, context)`: one object of a class the caller fetched.
//
// A table made by `plain_tuple(...)` has no class: its object is the tuple of its fields. The
// first build that fails (null, with its Python error set) ends the object before any later
// build runs, so no further Python code runs after a failure. Every converter returns a new
// reference, or null with the Python error set.
namespace tovra::extension::facts::model_objects {

using platform::cpython::OwnedRef;

// What a converter is handed beside its value: the caller's path object, passed on unchanged
// into every location. A function may hand its own context with more in it, `path` included.
struct Context {
    PyObject* path;
};

// One constructor argument: where its value is read, and how it is converted.
template <class Read, class Convert, bool Early = false>
struct Field {
    static constexpr bool early = Early;
    Read read;
    Convert convert;
};

template <class Read, class Convert>
constexpr Field<Read, Convert> field(Read read, Convert convert) {
    return {read, convert};
}

// The same field, built before the fields that are not early (and before the class is fetched,
// for an object made on its own).
template <class Read, class Convert>
constexpr Field<Read, Convert, true> early(Field<Read, Convert> field) {
    return {field.read, field.convert};
}

// Reads the whole row, for converters that take several of its members.
struct Itself {
    template <class Row>
    constexpr const Row& operator()(const Row& row) const noexcept {
        return row;
    }
};
inline constexpr Itself itself{};

// The table of a model class of `tovra.analysis.models` (or, with no class, of a plain tuple).
template <class... Fields>
struct Model {
    const char* class_name;
    std::tuple<Fields...> fields;
};

template <class... Fields>
constexpr Model<Fields...> model(const char* class_name, Fields... fields) {
    return {class_name, {fields...}};
}

template <class... Fields>
constexpr Model<Fields...> plain_tuple(Fields... fields) {
    return {nullptr, {fields...}};
}

// ---- The builder -----------------------------------------------------------------------------

namespace detail {

template <const auto& table>
inline constexpr std::size_t kFieldCount =
    std::tuple_size_v<std::remove_cvref_t<decltype(table.fields)>>;

// Builds the fields whose `early` is `Early`, in table order; false at the first failure.
template <const auto& table, bool Early, class Row, class Context, std::size_t... I>
bool build_fields(std::array<OwnedRef, sizeof...(I)>& arguments, const Row& row,
                  const Context& context, std::index_sequence<I...>) {
    const auto build_one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        const auto& field = std::get<N>(table.fields);
        if constexpr (std::remove_cvref_t<decltype(field)>::early != Early) {
            return true;
        } else {
            arguments[N] = field.convert(std::invoke(field.read, row), context);
            return static_cast<bool>(arguments[N]);
        }
    };
    return (build_one(std::integral_constant<std::size_t, I>{}) && ...);
}

// The object of a table: its class `type` called with the arguments, or, for a plain tuple, the
// tuple of them.
template <const auto& table, std::size_t N>
OwnedRef finish(PyObject* type, std::array<OwnedRef, N>& arguments) {
    if constexpr (table.class_name == nullptr) {
        OwnedRef tuple(PyTuple_New(static_cast<Py_ssize_t>(N)));
        for (std::size_t i = 0; tuple && i < N; ++i) {
            PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), arguments[i].release());
        }
        return tuple;
    } else {
        std::array<PyObject*, N> objects;
        for (std::size_t i = 0; i < N; ++i) {
            objects[i] = arguments[i].get();
        }
        return OwnedRef(PyObject_Vectorcall(type, objects.data(), N, nullptr));
    }
}

// One object; with `Fetch`, its class is fetched after the early fields.
template <const auto& table, bool Fetch, class Row, class Context>
OwnedRef make(PyObject* type, const Row& row, const Context& context) {
    constexpr auto indexes = std::make_index_sequence<kFieldCount<table>>{};
    std::array<OwnedRef, kFieldCount<table>> arguments;
    if (!build_fields<table, true>(arguments, row, context, indexes)) {
        return {};
    }
    OwnedRef fetched;
    if constexpr (Fetch && table.class_name != nullptr) {
        fetched = model_type(table.class_name);
        if (!fetched) {
            return {};
        }
        type = fetched.get();
    }
    if (!build_fields<table, false>(arguments, row, context, indexes)) {
        return {};
    }
    return finish<table>(type, arguments);
}

}  // namespace detail

// The tuple of `make(value)` for each value, in order; null at the first failure.
template <class Values, class Make>
OwnedRef tuple_each(const Values& values, Make&& make) {
    std::vector<OwnedRef> items;
    items.reserve(std::size(values));
    for (const auto& value : values) {
        items.push_back(make(value));
        if (!items.back()) {
            return {};
        }
    }
    return platform::cpython::tuple_of(std::move(items));
}

// One object of the table's class, which the caller fetched (not null).
template <const auto& table, class Row, class Context>
OwnedRef build(PyObject* type, const Row& row, const Context& context) {
    return detail::make<table, false>(type, row, context);
}

// The tuple of one object per row, of a class the caller fetched.
template <const auto& table, class Rows, class Context>
OwnedRef build_each(PyObject* type, const Rows& rows, const Context& context) {
    return tuple_each(rows, [&](const auto& row) { return build<table>(type, row, context); });
}

// ---- Converters ------------------------------------------------------------------------------
// Each is called with the value that its field reads and the context.

// A str (strict UTF-8).
inline constexpr auto text = [](std::string_view value, const auto&) {
    return platform::cpython::new_str(value);
};

// A str of a decoded string value, which may hold lone surrogates: they cross as Python holds
// them ("surrogatepass").
inline constexpr auto surrogate_text = [](std::string_view value, const auto&) {
    return platform::cpython::new_str_surrogates(value);
};

inline constexpr auto integer = [](std::uint64_t value, const auto&) {
    return platform::cpython::new_int(value);
};

inline constexpr auto flag = [](bool value, const auto&) {
    return platform::cpython::new_bool(value);
};

// A frozenset of str.
inline constexpr auto frozen_texts = [](const auto& values, const auto&) {
    if constexpr (std::is_same_v<typename std::decay_t<decltype(values)>::value_type,
                                 std::string_view>) {
        return frozen_name_views(values);
    } else {
        return frozen_names(values);
    }
};

// The caller's path object itself.
inline constexpr auto caller_path = [](const auto&, const auto& context) {
    return OwnedRef::borrow(context.path);
};

// SourceLocation(path, line, column) of anything with a line and a column (a row, a position).
inline constexpr auto location = [](const auto& at, const auto& context) {
    return location_object(context.path, at.line, at.column);
};

// SourceRange(path, SourcePosition(start), SourcePosition(end)).
inline constexpr auto source_range = [](const tovra::facts::positions::SourceRangeRow& range,
                                        const auto& context) {
    return source_range_object(context.path, range);
};

// The member of the enumeration `type_name` of `tovra.analysis.types` with the value.
constexpr auto member(const char* type_name) {
    return [type_name](std::string_view value, const auto&) {
        return type_member(type_name, value);
    };
}

// The value converted by a function of the value alone.
template <auto function>
inline constexpr auto converted = [](const auto& value, const auto&) -> OwnedRef {
    return function(value);
};

// The inner conversion of the held value, or None when there is none.
template <class Inner>
constexpr auto optional(Inner inner) {
    return [inner](const auto& value, const auto& context) -> OwnedRef {
        return value ? inner(*value, context) : platform::cpython::none();
    };
}

// The inner conversion of the row that a reference (a pointer, a row reference) refers to.
template <class Inner>
constexpr auto referred(Inner inner) {
    return [inner](const auto& reference, const auto& context) -> OwnedRef {
        return inner(*reference, context);
    };
}

// A tuple of the inner conversion of each value, in order.
template <class Inner>
constexpr auto each(Inner inner) {
    return [inner](const auto& values, const auto& context) {
        return tuple_each(values, [&](const auto& value) { return inner(value, context); });
    };
}

// An object of a table, its class fetched on its own.
template <const auto& table>
inline constexpr auto object = [](const auto& row, const auto& context) {
    return detail::make<table, true>(nullptr, row, context);
};

// The tuple of one object of a table per row, its class fetched once before the first row.
template <const auto& table>
inline constexpr auto records = [](const auto& rows, const auto& context) -> OwnedRef {
    const OwnedRef type = model_type(table.class_name);
    if (!type) {
        return {};
    }
    return build_each<table>(type.get(), rows, context);
};

}  // namespace tovra::extension::facts::model_objects
