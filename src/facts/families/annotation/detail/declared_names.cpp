/*
 * Gathers the names that functions and classes declare `global` or `nonlocal` into one sorted
 * table, then answers lookups in it by binary search. The constructor fills the table, a parallel
 * list of bare names and a 64-bit mask; the inline members of the class test the mask first and
 * call the two `find` overloads only when a definition's bit is set. Several definitions can share
 * a bit, so both overloads must cope with a definition that declares nothing.
 */
#include "facts/families/annotation/detail/declared_names.hpp"

#include <algorithm>
#include <functional>

namespace tovra::facts::families::annotation::detail {
namespace {

namespace ps = platform::python_syntax;

// By definition, then name.
struct DeclarationOrder {
    template <class Declaration>
    bool operator()(const Declaration& left, const Declaration& right) const noexcept {
        // Pointers to unrelated objects have no guaranteed order under the built-in `<`; std::less
        // gives a total one. Definitions are therefore grouped by address, not by their place in
        // the source.
        if (left.definition != right.definition) {
            return std::less<>()(left.definition, right.definition);
        }
        return left.name < right.name;
    }
};

// The `def` or `class` whose body holds the statement at `position`, or null at module level.
// Only statements, `elif` clauses, handlers and cases stand between them.
const ps::Statement* holding_definition(const syntax::NodesWithParents& walk,
                                        std::uint32_t position) {
    // Starts at the parent and climbs outwards, so the first definition met is the innermost: a
    // `global` in a method yields the method, not its class.
    for (std::uint32_t at = walk.parents[position]; at != syntax::NodesWithParents::kNoParent;
         at = walk.parents[at]) {
        const syntax::ShapeNode& node = walk.nodes[at];
        if (node.kind() == syntax::ShapeKind::statement &&
            (node.statement().is<ps::FunctionDef>() || node.statement().is<ps::ClassDef>())) {
            return &node.statement();
        }
    }
    return nullptr;
}

}  // namespace

DeclaredNames::DeclaredNames(const syntax::NodesWithParents& walk,
                             std::span<const std::uint32_t> globals,
                             std::span<const std::uint32_t> nonlocals) {
    const auto add = [&](std::uint32_t position, std::span<const ps::Identifier> names) {
        const ps::Statement* definition = holding_definition(walk, position);
        if (definition == nullptr) {
            return;
        }
        for (const std::string_view name : names) {
            declarations_.push_back({definition, name});
        }
        declaring_ |= bit(*definition);
    };
    for (const std::uint32_t position : globals) {
        // `as` is dereferenced unchecked, so each position in `globals` must be that of a `global`
        // statement; the loop below needs the same of `nonlocals`.
        add(position, walk.nodes[position].statement().as<ps::Global>()->names);
    }
    for (const std::uint32_t position : nonlocals) {
        add(position, walk.nodes[position].statement().as<ps::Nonlocal>()->names);
    }
    if (declarations_.empty()) {
        return;
    }
    std::sort(declarations_.begin(), declarations_.end(), DeclarationOrder());
    // Copied only after the sort, so that index i means the same declaration in both vectors;
    // `find` relies on this when it turns offsets in one into a span of the other.
    names_.reserve(declarations_.size());
    for (const Declaration& declaration : declarations_) {
        names_.push_back(declaration.name);
    }
}

// With the sorted pairs (A, x), (A, y), (B, x), asking for A gives offsets 0 and 2, hence the
// names x and y. A definition without declarations gives two equal offsets and an empty span. The
// result points into names_, so it must not outlive this object.
std::span<const std::string_view> DeclaredNames::find(const ps::Statement& definition) const {
    // The names of the definition's declarations: those from its first (name empty or greater)
    // to the first of the next definition.
    const auto first = std::lower_bound(declarations_.begin(), declarations_.end(),
                                        Declaration{&definition, {}}, DeclarationOrder());
    const auto last = std::find_if(first, declarations_.end(), [&](const Declaration& declaration) {
        return declaration.definition != &definition;
    });
    return std::span(names_).subspan(static_cast<std::size_t>(first - declarations_.begin()),
                                     static_cast<std::size_t>(last - first));
}

bool DeclaredNames::find(const ps::Statement& definition, std::string_view name) const {
    return std::binary_search(declarations_.begin(), declarations_.end(),
                              Declaration{&definition, name}, DeclarationOrder());
}

}  // namespace tovra::facts::families::annotation::detail
