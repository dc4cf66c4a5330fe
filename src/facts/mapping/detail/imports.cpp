/*
 * Sorts the imports of a module body into a runtime list and a type-checking list in one pass,
 * keeping source order within each. import_row decides what counts as an import, both for the body
 * itself and for the blocks of a type-checking guard. No expression rows are made here, so no
 * budget is involved.
 */
#include "facts/mapping/detail/imports.hpp"

#include <string>

namespace tovra::facts::mapping::detail {
namespace {

namespace ps = platform::python_syntax;

// The tree gives an absent text as an empty one: `from . import x` ends up with no module and
// level 1.
std::optional<std::string> optional_text(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string(text);
}

std::vector<MappingImportAliasRow> alias_rows(ps::NodeList<ps::Alias> aliases) {
    std::vector<MappingImportAliasRow> rows;
    rows.reserve(aliases.size());
    for (const ps::Alias* alias : aliases) {
        rows.push_back({std::string(alias->name), optional_text(alias->asname)});
    }
    return rows;
}

// Only the bare test matches; `not TYPE_CHECKING` or `TYPE_CHECKING and x` does not, and the whole
// `if` is then passed over.
bool tests_type_checking(const ps::Expression& test) noexcept {
    if (const auto* name = test.as<ps::Name>()) {
        return name->id == "TYPE_CHECKING";
    }
    const auto* attribute = test.as<ps::Attribute>();
    return attribute != nullptr && attribute->attr == "TYPE_CHECKING";
}

void append_imports(ps::NodeList<ps::Statement> block, std::vector<MappingImportRow>& rows) {
    for (const ps::Statement* statement : block) {
        if (auto row = import_row(*statement)) {
            rows.push_back(std::move(*row));
        }
    }
}

}  // namespace

std::optional<MappingImportRow> import_row(const ps::Statement& statement) {
    if (const auto* plain = statement.as<ps::Import>()) {
        return MappingImportRow{std::nullopt, 0, alias_rows(plain->names), false};
    }
    if (const auto* from = statement.as<ps::ImportFrom>()) {
        return MappingImportRow{optional_text(from->module), from->level, alias_rows(from->names),
                                true};
    }
    return std::nullopt;
}

std::pair<std::vector<MappingImportRow>, std::vector<MappingImportRow>> mapping_imports(
    ps::NodeList<ps::Statement> body) {
    std::vector<MappingImportRow> runtime;
    std::vector<MappingImportRow> type_checking;
    for (const ps::Statement* statement : body) {
        if (auto row = import_row(*statement)) {
            // The copy must come before the move below, which empties the row.
            runtime.push_back(*row);
            type_checking.push_back(std::move(*row));
            continue;
        }
        const auto* guard = statement->as<ps::If>();
        if (guard == nullptr || !tests_type_checking(*guard->test)) {
            continue;
        }
        append_imports(guard->body, type_checking);
        // A clause without a test is an `else:`. Requiring it to be the sole clause leaves out
        // `if/elif/else`, which has two, and a lone `elif`, which has a test.
        if (guard->clauses.size() == 1 && guard->clauses.front()->test == nullptr) {
            append_imports(guard->clauses.front()->body, runtime);
        }
    }
    return {std::move(runtime), std::move(type_checking)};
}

}  // namespace tovra::facts::mapping::detail
