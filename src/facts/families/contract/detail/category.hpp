#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/python_syntax/tree.hpp"

// What a return annotation promises: one of the category words, named after the typing
// construct the annotation names.
namespace tovra::facts::families::contract::detail {

namespace python_syntax = platform::python_syntax;

struct AnnotationCategory {
    std::string_view category;        // a static text
    std::optional<std::string> text;  // the annotation written back, see FunctionContractRow

    friend bool operator==(const AnnotationCategory&, const AnnotationCategory&) = default;
};

// The category and text of a return annotation, or of none ("missing", "missing"). A string
// annotation keeps its value as text and is categorised by what it reads as, parsed as an
// expression for the target version (major, minor); "other" when it does not parse.
AnnotationCategory annotation_category(const python_syntax::Expression* annotation,
                                       std::uint8_t major, std::uint8_t minor);

// The category of an expression: the constant None is "none"; otherwise the name or the last
// attribute name of the expression, or of the value of a subscript (one level), looked up
// exactly; "other" for anything else.
std::string_view expression_category(const python_syntax::Expression& expression) noexcept;

}  // namespace tovra::facts::families::contract::detail
