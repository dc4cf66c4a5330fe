/*
 * Makes the rows for variables assigned directly in a module or class body, and holds the two
 * tests on classes and assignments that the pass over functions shares. `module_and_class_rows`
 * runs each body's statements through `variable_rows`, which looks at one statement and never
 * descends into its blocks. Enumerations are left out whole, and names a class declares `global`
 * or `nonlocal` are taken out after its rows are added.
 */
#include "facts/families/annotation/detail/variables.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "facts/syntax/start_of.hpp"

namespace tovra::facts::families::annotation::detail {
namespace {

namespace ps = platform::python_syntax;

bool is_enum_base(const ps::Expression& base) {
    // Stays empty for other kinds of base, such as a call, and so matches neither name below.
    std::string_view name;
    if (const auto* plain = base.as<ps::Name>()) {
        name = plain->id;
    } else if (const auto* attribute = base.as<ps::Attribute>()) {
        // Only the last part counts: `a.b.Enum` gives `Enum`, whatever stands before it.
        name = attribute->attr;
    }
    return name == "Enum" || name == "StrEnum";
}

// Names that need no annotation at module level and in class bodies.
constexpr std::string_view kModuleExemptNames[] = {"__all__", "__match_args__", "__slots__",
                                                   "__version__"};
constexpr std::string_view kClassExemptNames[] = {"__match_args__", "__slots__", "__test__"};

// Appends a row for every plain-name target of an assignment or augmented assignment whose name
// is not exempt, at the name. Other statements, annotated assignments included, add nothing.
void variable_rows(const ps::Statement& statement, std::span<const std::string_view> exempt,
                   const positions::LineLocator& lines, std::string_view source,
                   std::vector<NamedLocationRow>& rows) {
    std::span<const ps::Expression* const> targets;
    if (const auto* assign = statement.as<ps::Assign>()) {
        // A chained `a = b = 1` has two targets and gives two rows; a tuple target such as `a, b`
        // is no plain name and is skipped below.
        targets = assign->targets;
    } else if (const auto* augmented = statement.as<ps::AugAssign>()) {
        // A span of one over the pointer held in the node itself, so both forms of assignment
        // share the loop.
        targets = {&augmented->target, 1};
    }
    for (const ps::Expression* target : targets) {
        const auto* name = target->as<ps::Name>();
        if (name == nullptr || std::ranges::find(exempt, name->id) != exempt.end()) {
            continue;
        }
        // Placed as syntax::start_of places the name.
        const auto at = lines.locate(std::min<std::uint64_t>(name->range.start, source.size()));
        rows.push_back({name->id, at.line, at.column});
    }
}

}  // namespace

bool is_enum_class(const ps::ClassDef& definition) {
    // A class written without an argument list has a null pointer here.
    if (definition.arguments == nullptr) {
        return false;
    }
    return std::ranges::any_of(definition.arguments->positional,
                               [](const ps::Expression* base) { return is_enum_base(*base); });
}

bool is_literal_assignment(const ps::Statement& statement) {
    const auto* assign = statement.as<ps::Assign>();
    // Also turns away augmented assignments, for which `assign` is null, and chained ones, which
    // have more than one target.
    if (assign == nullptr || assign->targets.size() != 1 || !assign->targets[0]->is<ps::Name>()) {
        return false;
    }
    const ps::Expression* value = assign->value;
    // Peels one sign per turn: `-+1` takes two turns and ends at the number 1, while `not x` or
    // `~1` stops at once with false.
    while (const auto* unary = value->as<ps::UnaryOp>()) {
        if (unary->op != ps::UnaryOperator::plus && unary->op != ps::UnaryOperator::minus) {
            return false;
        }
        value = unary->operand;
    }
    switch (value->kind) {
        case ps::ExpressionKind::StringLiteral:
        case ps::ExpressionKind::BytesLiteral:
        case ps::ExpressionKind::FString:
        case ps::ExpressionKind::NumberLiteral:
        case ps::ExpressionKind::BooleanLiteral:
            return true;
        default:
            return false;
    }
}

void module_and_class_rows(const ps::Module& module,
                           const std::vector<const ps::ClassDef*>& classes,
                           const DeclaredNames& declared, const positions::LineLocator& lines,
                           std::string_view source, AnnotationRows& rows) {
    // Top-level statements only: an assignment inside an `if` or `try` of the module gives no row.
    for (const ps::Statement* statement : module.body) {
        variable_rows(*statement, kModuleExemptNames, lines, source, rows.module_variables);
    }
    std::vector<NamedLocationRow>& attributes = rows.class_attributes;
    for (const ps::ClassDef* definition : classes) {
        if (is_enum_class(*definition)) {
            continue;
        }
        // Where this class's rows begin, kept as an index because appending may reallocate the
        // vector and invalidate iterators.
        const std::size_t first = attributes.size();
        for (const ps::Statement* member : definition->body) {
            variable_rows(*member, kClassExemptNames, lines, source, attributes);
        }
        // A name the class declares `global` or `nonlocal` is no attribute of it.
        if (const auto names = declared.of(*definition); !names.empty()) {
            // Filters this class's rows only and keeps their order. With 5 rows before it and a,
            // b, c added, a class that declares `global b` has `first` at 5 and ends with 7 rows,
            // a and c last.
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
