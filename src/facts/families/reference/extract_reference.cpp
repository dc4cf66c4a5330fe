/*
 * Turns the walk of a module into import rows and one ordered stream of events. reference_rows
 * hands the program's shared walk and table of definitions to rows_from_walk, which merges three
 * lists of node positions and passes each node to collect_node. That function fills a Collected,
 * where `from` imports and plain imports are numbered apart. Only after the merge are the two
 * groups joined and the events of plain imports renumbered, so an import_index is final only in
 * the returned rows.
 */
#include "facts/families/reference/extract_reference.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include "facts/common/enclosing_definitions.hpp"
#include "facts/common/module_source.hpp"
#include "facts/program/parsed_program.hpp"
#include "facts/syntax/breadth.hpp"
#include "platform/text/unicode.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::facts::families::reference {
namespace {

namespace python_syntax = platform::python_syntax;
using syntax::ShapeKind;
using syntax::ShapeNode;

// Empty text gives no pieces rather than one empty piece, which is how `from . import x` ends up
// with empty module_parts.
std::vector<std::string> dotted_pieces(std::string_view text) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    while (true) {
        const std::size_t dot = text.find('.');
        // For the last piece dot is npos and substr takes all that remains, so the piece is added
        // before the exit test: "a.b" gives "a", then "b".
        pieces.emplace_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(dot + 1);
    }
}

std::vector<ImportAliasRow> alias_rows(python_syntax::NodeList<python_syntax::Alias> aliases) {
    std::vector<ImportAliasRow> rows;
    rows.reserve(aliases.size());
    for (const python_syntax::Alias* alias : aliases) {
        rows.push_back(import_alias_row(*alias));
    }
    return rows;
}

// The statement must be an ImportFrom or an Import: the else branch dereferences its cast
// untested, relying on collect_node having checked the kind. A plain import keeps the defaults:
// level 0, no module_parts, is_from false.
ImportRow import_row(const python_syntax::Statement& statement, bool is_module_level,
                     const common::ModuleSource& module) {
    ImportRow row;
    const positions::LinePosition at = module.start(statement);
    row.line = at.line;
    row.column = at.column;
    row.is_module_level = is_module_level;
    if (const auto* import = statement.as<python_syntax::ImportFrom>()) {
        row.module_parts = dotted_pieces(import->module);
        row.aliases = alias_rows(import->names);
        row.level = import->level;
        row.is_from = true;
    } else {
        row.aliases = alias_rows(statement.as<python_syntax::Import>()->names);
    }
    return row;
}

// "_" followed by an upper-case letter: A to Z or any other character of the Unicode Uppercase
// property.
bool is_recorded_attribute(std::string_view name) {
    // The size test protects front() from an empty name and guarantees a byte at offset 1 to
    // decode. `_X` passes; `_`, `_x` and `__X` do not.
    if (name.size() < 2 || name.front() != '_') {
        return false;
    }
    return platform::text::is_uppercase(platform::text::decode_code_point(name, 1).value);
}

void append_attribute_event(const python_syntax::Expression& expression,
                            const python_syntax::Attribute& attribute,
                            const common::ModuleSource& module,
                            std::vector<ReferenceEventRow>& events) {
    const positions::LinePosition at = module.start(expression);
    // The row is filled in place through a reference into the vector, so nothing may be appended
    // to events before the last field is set.
    auto& event = std::get<AttributeEvent>(events.emplace_back(std::in_place_type<AttributeEvent>));
    event.attribute = attribute.attr;
    // The search starts at the value, not at the attribute itself: for `a.b._C` it is given `a.b`
    // and finds `a`.
    event.base_name = attribute_base_name(*attribute.value);
    event.line = at.line;
    event.column = at.column;
}

// The import rows in the order of the statements among the nodes, and the events with the
// index of each import among the rows of its own kind.
struct Collected {
    std::vector<ImportRow> from_imports;
    std::vector<ImportRow> plain_imports;
    std::vector<ReferenceEventRow> events;
    // Indexes rather than pointers, since events reallocates as it grows.
    std::vector<std::size_t> plain_import_events;  // events whose index is among the plain ones
};

void collect_node(const ShapeNode& node, bool is_module_level, const common::ModuleSource& module,
                  Collected& collected) {
    if (node.kind() == ShapeKind::statement) {
        const python_syntax::Statement& statement = node.statement();
        if (statement.is<python_syntax::ImportFrom>()) {
            // The size before the push is the index of the row added on the next line, so the
            // event has to come first.
            collected.events.emplace_back(ImportEvent{collected.from_imports.size()});
            collected.from_imports.push_back(import_row(statement, is_module_level, module));
        } else if (statement.is<python_syntax::Import>()) {
            // Notes where the event is about to land. Its import_index counts plain imports only
            // and stays provisional until rows_from_walk shifts it.
            collected.plain_import_events.push_back(collected.events.size());
            collected.events.emplace_back(ImportEvent{collected.plain_imports.size()});
            collected.plain_imports.push_back(import_row(statement, is_module_level, module));
        }
        return;
    }
    if (node.kind() == ShapeKind::expression) {
        const auto* attribute = node.expression().as<python_syntax::Attribute>();
        if (attribute != nullptr && is_recorded_attribute(attribute->attr)) {
            append_attribute_event(node.expression(), *attribute, module, collected.events);
        }
    }
}

// The imports and attribute accesses of the walk in its order (the table of definitions lists
// the nodes of each kind in walk order: the attributes recorded, few among them, are picked out
// first, then the three lists are merged): the `from` imports take the first row indexes and the
// plain imports the ones after them, so the events of plain imports are shifted once the pass is
// over.
ReferenceRows rows_from_walk(const syntax::NodesWithParents& walk,
                             const common::EnclosingDefinitions& definitions,
                             const common::ModuleSource& module) {
    // Filled in walk order, because the merge below needs each list to be ascending.
    std::vector<std::uint32_t> attributes;
    for (const std::uint32_t position :
         definitions.positions_of(python_syntax::ExpressionKind::Attribute)) {
        const auto* attribute = walk.nodes[position].expression().as<python_syntax::Attribute>();
        if (is_recorded_attribute(attribute->attr)) {
            attributes.push_back(position);
        }
    }
    // The spans don't own their positions: attributes must be complete here, as a later push_back
    // could move its storage.
    const std::span<const std::uint32_t> lists[] = {
        definitions.positions_of(python_syntax::StatementKind::ImportFrom),
        definitions.positions_of(python_syntax::StatementKind::Import),
        attributes,
    };
    std::size_t next[3] = {0, 0, 0};
    Collected collected;
    while (true) {
        // Takes the list whose first unread position is smallest; an exhausted list is passed
        // over, and pick stays -1 once all three are. With heads 4, 2 and 7 the second list is
        // picked and only its cursor advances. Ties can't occur, since a node has a single kind.
        int pick = -1;
        for (int list = 0; list < 3; ++list) {
            if (next[list] < lists[list].size() &&
                (pick < 0 || lists[list][next[list]] < lists[pick][next[pick]])) {
                pick = list;
            }
        }
        if (pick < 0) {
            break;
        }
        // The module node holds position 0, so with a body of three statements positions 1 to 3
        // are module level and position 4 is not.
        const std::uint32_t position = lists[pick][next[pick]++];
        // The module's own statements come right after the module node.
        const bool is_module_level = position <= module.module.body.size();
        collect_node(walk.nodes[position], is_module_level, module, collected);
    }
    ReferenceRows rows;
    rows.imports = std::move(collected.from_imports);
    // Must be read before the plain imports are inserted, as the insertion changes the size.
    const std::size_t from_count = rows.imports.size();
    for (const std::size_t event : collected.plain_import_events) {
        // With two `from` imports, the first plain import goes from index 0 to 2. std::get would
        // throw on an AttributeEvent, but only positions of import events were noted.
        std::get<ImportEvent>(collected.events[event]).import_index += from_count;
    }
    rows.imports.insert(rows.imports.end(),
                        std::make_move_iterator(collected.plain_imports.begin()),
                        std::make_move_iterator(collected.plain_imports.end()));
    rows.events = std::move(collected.events);
    return rows;
}

}  // namespace

ImportAliasRow import_alias_row(const python_syntax::Alias& alias) {
    if (!alias.asname.empty()) {
        return {std::string(alias.name), std::string(alias.asname)};
    }
    // A name without a dot, "*" included, binds as itself.
    const std::size_t dot = alias.name.rfind('.');
    const std::string_view last =
        dot == std::string_view::npos ? alias.name : alias.name.substr(dot + 1);
    return {std::string(alias.name), std::string(last)};
}

// Steps down through attribute values until something else turns up, so a plain name is returned
// without a single step, while a call or subscript ends the chain with none.
std::optional<std::string> attribute_base_name(const python_syntax::Expression& expression) {
    const python_syntax::Expression* inner = &expression;
    while (const auto* attribute = inner->as<python_syntax::Attribute>()) {
        inner = attribute->value;
    }
    if (const auto* name = inner->as<python_syntax::Name>()) {
        return std::string(name->id);
    }
    return std::nullopt;
}

ReferenceRows reference_rows(const program::ParsedProgram& program) {
    return rows_from_walk(
        program.module_nodes(), *program.enclosing_definitions(),
        {program.parsed.module(), program.lines, program.parsed.source(), &program.line_locator()});
}

}  // namespace tovra::facts::families::reference
