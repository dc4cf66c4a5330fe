#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tovra::facts::families::annotation {

// A name and where it stands: 1-based line, 0-based byte column. Names are views into the parse
// of the module (the program keeps it, and its rows, alive together).
struct NamedLocationRow {
    std::string_view name;
    std::uint32_t line = 1;
    std::uint32_t column = 0;

    friend bool operator==(const NamedLocationRow&, const NamedLocationRow&) = default;
};

// The first unannotated binding of a local name inside a function, at the bound name.
struct LocalAnnotationRow {
    std::string_view name;  // a view into the parse, as above
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    // The binding is `name = <literal>`: one plain-name target and, under any number of unary
    // `+` and `-`, a string, bytes, f-string, number or boolean literal.
    bool is_literal_assignment = false;

    friend bool operator==(const LocalAnnotationRow&, const LocalAnnotationRow&) = default;
};

// Where a module lacks type annotations.
struct AnnotationRows {
    // Unannotated parameters, at the parameter's name.
    std::vector<NamedLocationRow> parameters;
    // Functions without a return annotation, at the `def` (or `async`) keyword.
    std::vector<NamedLocationRow> returns;
    std::vector<LocalAnnotationRow> locals;
    // Plain-name assignments among the module's top-level statements.
    std::vector<NamedLocationRow> module_variables;
    // Plain-name assignments among the statements of class bodies (enumerations left out).
    std::vector<NamedLocationRow> class_attributes;

    friend bool operator==(const AnnotationRows&, const AnnotationRows&) = default;
};

}  // namespace tovra::facts::families::annotation
