#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovra::facts::families::reference {

// One imported name.
struct ImportAliasRow {
    std::string name;  // as written: dotted for `import a.b`, "*" for a star import
    // The `as` name, else the last dotted piece of the name (`import a.b.c` gives "c").
    std::string bound_name;

    friend bool operator==(const ImportAliasRow&, const ImportAliasRow&) = default;
};

// One import statement.
struct ImportRow {
    // `from M import ...`: the dotted pieces of M (without its leading dots); empty for `import`
    // and for `from . import ...`.
    std::vector<std::string> module_parts;
    std::vector<ImportAliasRow> aliases;
    std::uint32_t line = 1;
    std::uint32_t column = 0;
    std::uint32_t level = 0;  // the leading dots of a `from` import
    bool is_from = false;
    bool is_module_level = false;  // one of the module body's own statements

    friend bool operator==(const ImportRow&, const ImportRow&) = default;
};

// Where an import statement stands among the events: its row in ReferenceRows::imports.
struct ImportEvent {
    std::size_t import_index = 0;

    friend bool operator==(const ImportEvent&, const ImportEvent&) = default;
};

// An access of an attribute named "_" and an upper-case letter (`obj._Private`).
struct AttributeEvent {
    std::string attribute;
    // The name the attribute chain starts from (`a` of `a.b._C`); none when the chain starts
    // with anything else (`f()._X`).
    std::optional<std::string> base_name;
    std::uint32_t line = 1;
    std::uint32_t column = 0;  // the start of the whole attribute expression

    friend bool operator==(const AttributeEvent&, const AttributeEvent&) = default;
};

using ReferenceEventRow = std::variant<ImportEvent, AttributeEvent>;

// The reference family of a module.
struct ReferenceRows {
    std::vector<ImportRow> imports;         // every `from` import first, then every plain import
    std::vector<ReferenceEventRow> events;  // imports and attribute accesses, breadth first

    friend bool operator==(const ReferenceRows&, const ReferenceRows&) = default;
};

}  // namespace tovra::facts::families::reference
