#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "facts/families/annotation/detail/declared_names.hpp"
#include "facts/families/annotation/models.hpp"
#include "facts/positions/line_locator.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"

namespace tovra::facts::families::annotation::detail {

namespace python_syntax = platform::python_syntax;

// Names that need no annotation at module level and in class bodies.
inline constexpr std::string_view kModuleExemptNames[] = {"__all__", "__match_args__", "__slots__",
                                                          "__version__"};
inline constexpr std::string_view kClassExemptNames[] = {"__match_args__", "__slots__", "__test__"};

// Appends a row for every plain-name target of an assignment or augmented assignment whose name
// is not exempt, at the name. Other statements, annotated assignments included, add nothing.
void variable_rows(const python_syntax::Statement& statement,
                   std::span<const std::string_view> exempt, const positions::LineIndex& lines,
                   std::string_view source, std::vector<NamedLocationRow>& rows);
// The same, placed by the program's line locator.
void variable_rows(const python_syntax::Statement& statement,
                   std::span<const std::string_view> exempt, const positions::LineLocator& lines,
                   std::string_view source, std::vector<NamedLocationRow>& rows);

// A class with a positional base named `Enum` or `StrEnum`, plainly or as an attribute
// (`enum.Enum`).
bool is_enum_class(const python_syntax::ClassDef& definition);

// `name = <literal>`: one plain-name target, and a value that is, under any number of unary `+`
// and `-`, a string, bytes, f-string, number or boolean literal.
bool is_literal_assignment(const python_syntax::Statement& statement);

// Appends the module variables and class attributes; `classes` holds the classes of the module
// breadth first. `lines`: a line index, or the program's line locator.
template <class Lines>
void module_and_class_rows(const python_syntax::Module& module,
                           const std::vector<const python_syntax::ClassDef*>& classes,
                           const DeclaredNames& declared, const Lines& lines,
                           std::string_view source, AnnotationRows& rows) {
    for (const python_syntax::Statement* statement : module.body) {
        variable_rows(*statement, kModuleExemptNames, lines, source, rows.module_variables);
    }
    std::vector<NamedLocationRow>& attributes = rows.class_attributes;
    for (const python_syntax::ClassDef* definition : classes) {
        if (is_enum_class(*definition)) {
            continue;
        }
        const std::size_t first = attributes.size();
        for (const python_syntax::Statement* member : definition->body) {
            variable_rows(*member, kClassExemptNames, lines, source, attributes);
        }
        // A name the class declares `global` or `nonlocal` is no attribute of it.
        if (const auto names = declared.of(*definition); !names.empty()) {
            const auto kept =
                std::remove_if(attributes.begin() + static_cast<std::ptrdiff_t>(first),
                               attributes.end(), [names](const NamedLocationRow& row) {
                                   return DeclaredNames::holds(names, row.name);
                               });
            attributes.erase(kept, attributes.end());
        }
    }
}

}  // namespace tovra::facts::families::annotation::detail
