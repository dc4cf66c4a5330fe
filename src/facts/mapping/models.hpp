#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The mapping index of one module: its imports, its module-level functions and the methods of its
// module-level classes, and those classes. Plain owned data: nothing refers into the syntax tree.
// Every line is 1-based. Lists said to be sorted by name are in ascending byte order of the
// names, without duplicates.
namespace tovra::facts::mapping {

// One expression: its kind ("call", "string", "attribute", "subscript", "name" or "other"), the
// source text of its own range (empty when the range does not describe a piece of the source),
// its dotted reference parts, the row of the expression below it (the called expression, the
// object of an attribute, the subscripted object) and a string literal's decoded value (which
// may hold lone surrogates, encoded as UTF-8 encodes scalars).
//
// `inner` chains are as long as the source's attribute and call chains, thousands of links:
// rows are destroyed and compared in loops, never by recursion along the chain.
struct MappingExpressionRow {
    std::string kind;
    std::string text;
    std::vector<std::string> parts;
    std::unique_ptr<MappingExpressionRow> inner;
    std::optional<std::string> string_value;

    MappingExpressionRow() = default;
    MappingExpressionRow(MappingExpressionRow&&) noexcept = default;
    MappingExpressionRow& operator=(MappingExpressionRow&&) noexcept = default;
    ~MappingExpressionRow();

    // Kind, text, parts, string value and the inner rows all equal.
    friend bool operator==(const MappingExpressionRow& a, const MappingExpressionRow& b);
};

struct MappingImportAliasRow {
    std::string name;  // as written: dotted for `import a.b`, "*" for a star import
    std::optional<std::string> asname;

    friend bool operator==(const MappingImportAliasRow&, const MappingImportAliasRow&) = default;
};

// One `import` or `from ... import` statement.
struct MappingImportRow {
    std::optional<std::string> module;  // a `from` import's module text without its dots
    std::uint32_t level = 0;            // the leading dots of a `from` import
    std::vector<MappingImportAliasRow> aliases;
    bool is_from = false;

    friend bool operator==(const MappingImportRow&, const MappingImportRow&) = default;
};

struct MappingParameterRow {
    std::string name;  // without stars
    std::optional<MappingExpressionRow> annotation;
};

// One call owned by a statement: the called expression and the line where the call starts.
struct MappingCallRow {
    MappingExpressionRow callee;
    std::uint32_t line = 1;
};

// One statement standing directly in a function body.
struct MappingStatementRow {
    bool is_compound = false;                 // for, while, if, with, match, try
    std::vector<std::string> assigned_names;  // sorted by name
    std::optional<std::string> target;        // the plain name assigned (`x = `, `x += `, `x: T`)
    std::optional<MappingExpressionRow> annotation;
    std::optional<MappingExpressionRow> value;
    std::vector<MappingCallRow> calls;  // in pre-order: an outer call before the calls inside it
};

// One module-level `def` or method of a module-level class. In declaration mode only the name,
// line and class name are filled in.
struct MappingFunctionRow {
    std::string name;
    std::uint32_t line = 1;
    std::optional<std::string> class_name;
    std::vector<MappingParameterRow> parameters;
    std::optional<MappingExpressionRow> returns;
    std::vector<MappingStatementRow> statements;
};

// An attribute of a class: its annotation, or the callee of the constructor call assigned to it.
struct MappingAttributeRow {
    std::string name;
    MappingExpressionRow expression;
    bool from_annotation = true;
};

// One module-level class. The attribute lists are empty in declaration mode.
struct MappingClassRow {
    std::string name;
    std::uint32_t line = 1;
    std::vector<MappingExpressionRow> bases;  // the positional arguments of the class statement
    std::vector<MappingAttributeRow> class_body_attributes;  // sorted by name
    std::vector<MappingAttributeRow> self_attributes;        // sorted by name
};

struct MappingRows {
    std::vector<MappingImportRow> runtime_imports;
    std::vector<MappingImportRow> type_checking_imports;
    std::vector<MappingFunctionRow> functions;
    std::vector<MappingClassRow> classes;
};

}  // namespace tovra::facts::mapping
