/*
 * Turns the rows of the mapping index into nested tuples of plain Python values. The helpers at
 * the top build tuples, lists and optional values, the functions below them give each kind of row
 * its layout, and mapping_rows_object joins the four top-level parts. Every function answers null
 * once a build has failed, and its caller stops and passes the null up, so no further object is
 * built while a Python exception is pending. None stands for an absent value and never for a
 * failure.
 */
#include "extension/facts/mapping_tuples.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/cpython/values.hpp"

namespace tovra::extension::facts {
namespace {

namespace cpython = platform::cpython;
namespace mapping = tovra::facts::mapping;
using cpython::OwnedRef;

// The tuple of the items that `build...` make, in order. The first build that fails ends it
// before any later build runs.
template <class... Build>
OwnedRef fixed_tuple(Build&&... build) {
    std::vector<OwnedRef> items;
    items.reserve(sizeof...(Build));
    const auto add = [&](auto& make) {
        items.push_back(make());
        return static_cast<bool>(items.back());
    };
    // The fold over && runs the builds from left to right and stops at the first null. If the
    // third of five fails, the last two never run, and the two objects already made are released
    // with the vector.
    if (!(add(build) && ...)) {
        return {};
    }
    return cpython::tuple_of(std::move(items));
}

// The tuple of `build(row)` for every row, in order; null at the first failure.
template <class Rows, class Build>
OwnedRef tuple_over(const Rows& rows, Build build) {
    std::vector<OwnedRef> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        items.push_back(build(row));
        if (!items.back()) {
            return {};
        }
    }
    return cpython::tuple_of(std::move(items));
}

// Answers a Python list, not a tuple as tuple_over does; no texts give an empty list, not None.
OwnedRef text_list(const std::vector<std::string>& texts) {
    std::vector<OwnedRef> items;
    items.reserve(texts.size());
    for (const std::string& text : texts) {
        items.push_back(cpython::new_str(text));
        if (!items.back()) {
            return {};
        }
    }
    return cpython::list_of(std::move(items));
}

// A missing value becomes None, while a null from `build` passes through as a failure. A text that
// is present but empty stays an empty str.
template <class Value, class Build>
OwnedRef optional_object(const std::optional<Value>& value, Build build) {
    return value ? build(*value) : cpython::none();
}

OwnedRef optional_text(const std::optional<std::string>& text) {
    return optional_object(text, [](const std::string& value) { return cpython::new_str(value); });
}

// (kind, text, parts, inner, string_value). Inner rows are built first, from the innermost one
// out, in a loop: chains can be thousands of links long. A string value may hold lone
// surrogates, which cross as Python keeps them.
OwnedRef expression_object(const mapping::MappingExpressionRow& row) {
    // The pointers refer to links owned by `row`, which outlives this call. For a chain a, b, c
    // the vector holds them in that order.
    std::vector<const mapping::MappingExpressionRow*> chain;
    for (const auto* at = &row; at != nullptr; at = at->inner.get()) {
        chain.push_back(at);
    }
    // The innermost link has nothing inside it, so it starts from None.
    OwnedRef inner = cpython::none();
    // The test compares before it decrements, so the body sees the last index down to 0 without
    // the unsigned counter wrapping there. For a, b, c it builds c with None inside, then b
    // holding c, then a holding b, and a is the result.
    for (std::size_t i = chain.size(); i-- > 0;) {
        const mapping::MappingExpressionRow& link = *chain[i];
        // The tuple made in the previous round is moved into this one, and only then does the
        // assignment replace `inner`. If the string value fails after that move, the moved tuple
        // is released with the other items.
        inner = fixed_tuple([&] { return cpython::new_str(link.kind); },
                            [&] { return cpython::new_str(link.text); },
                            [&] { return text_list(link.parts); }, [&] { return std::move(inner); },
                            [&] {
                                return optional_object(link.string_value, [](const auto& value) {
                                    return cpython::new_str_surrogates(value);
                                });
                            });
        if (!inner) {
            return {};
        }
    }
    return inner;
}

OwnedRef optional_expression(const std::optional<mapping::MappingExpressionRow>& row) {
    return optional_object(row, expression_object);
}

// Each import is (module, level, aliases, is_from), and each alias is (name, asname). An alias
// without another name crosses as (name, None).
OwnedRef imports_object(const std::vector<mapping::MappingImportRow>& rows) {
    return tuple_over(rows, [](const mapping::MappingImportRow& row) {
        return fixed_tuple([&] { return optional_text(row.module); },
                           [&] { return cpython::new_int(row.level); },
                           [&] {
                               return tuple_over(row.aliases, [](const auto& alias) {
                                   return fixed_tuple([&] { return cpython::new_str(alias.name); },
                                                      [&] { return optional_text(alias.asname); });
                               });
                           },
                           [&] { return cpython::new_bool(row.is_from); });
    });
}

// The layout is (is_compound, assigned_names, target, annotation, value, calls), with each call as
// (callee, line). The assigned names are a list, the calls a tuple.
OwnedRef statement_object(const mapping::MappingStatementRow& row) {
    return fixed_tuple(
        [&] { return cpython::new_bool(row.is_compound); },
        [&] { return text_list(row.assigned_names); }, [&] { return optional_text(row.target); },
        [&] { return optional_expression(row.annotation); },
        [&] { return optional_expression(row.value); },
        [&] {
            return tuple_over(row.calls, [](const mapping::MappingCallRow& call) {
                return fixed_tuple([&] { return expression_object(call.callee); },
                                   [&] { return cpython::new_int(call.line); });
            });
        });
}

// The layout is (name, line, class_name, parameters, returns, statements). A parameter is (name,
// annotation), with None for the annotation when there is none.
OwnedRef function_object(const mapping::MappingFunctionRow& row) {
    return fixed_tuple(
        [&] { return cpython::new_str(row.name); }, [&] { return cpython::new_int(row.line); },
        [&] { return optional_text(row.class_name); },
        [&] {
            return tuple_over(row.parameters, [](const mapping::MappingParameterRow& parameter) {
                return fixed_tuple([&] { return cpython::new_str(parameter.name); },
                                   [&] { return optional_expression(parameter.annotation); });
            });
        },
        [&] { return optional_expression(row.returns); },
        [&] { return tuple_over(row.statements, statement_object); });
}

// Serves both attribute groups of a class, so their items share the layout (name, expression,
// from_annotation). The expression is not optional here.
OwnedRef attributes_object(const std::vector<mapping::MappingAttributeRow>& rows) {
    return tuple_over(rows, [](const mapping::MappingAttributeRow& row) {
        return fixed_tuple([&] { return cpython::new_str(row.name); },
                           [&] { return expression_object(row.expression); },
                           [&] { return cpython::new_bool(row.from_annotation); });
    });
}

// The layout is (name, line, bases, class body attributes, self attributes). The two attribute
// groups stay separate, so a name found in both appears once in each.
OwnedRef classes_object(const std::vector<mapping::MappingClassRow>& rows) {
    return tuple_over(rows, [](const mapping::MappingClassRow& row) {
        return fixed_tuple(
            [&] { return cpython::new_str(row.name); }, [&] { return cpython::new_int(row.line); },
            [&] { return tuple_over(row.bases, expression_object); },
            [&] { return attributes_object(row.class_body_attributes); },
            [&] { return attributes_object(row.self_attributes); });
    });
}

}  // namespace

// The order is runtime imports, type-checking imports, functions, classes. Python code reads these
// tuples by position, so moving, adding or dropping an item at any level changes what its readers
// must expect.
OwnedRef mapping_rows_object(const mapping::MappingRows& rows) {
    return fixed_tuple([&] { return imports_object(rows.runtime_imports); },
                       [&] { return imports_object(rows.type_checking_imports); },
                       [&] { return tuple_over(rows.functions, function_object); },
                       [&] { return classes_object(rows.classes); });
}

}  // namespace tovra::extension::facts
