#include "facts/common/enclosing_definitions.hpp"

#include <cstddef>

namespace tovra::facts::common {
namespace {

namespace ps = platform::python_syntax;

const ps::Statement* statement_of(const syntax::ShapeNode& node) noexcept {
    return node.kind() == syntax::ShapeKind::statement ? &node.statement() : nullptr;
}

bool is_loop(const ps::Statement& statement) noexcept {
    return statement.is<ps::For>() || statement.is<ps::While>();
}

}  // namespace

EnclosingDefinitions::EnclosingDefinitions(const syntax::NodesWithParents& walk,
                                           const positions::LineIndex& lines,
                                           std::string_view source)
    : parents_(&walk.parents) {
    const std::size_t count = walk.nodes.size();
    inner_.resize(count);
    loop_inside_.resize(count);
    // A parent always comes before its children in the walk.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t parent = walk.parents[i];
        const bool root = parent == syntax::NodesWithParents::kNoParent;
        inner_[i] = root ? kNone : inner_[parent];
        loop_inside_[i] = root ? 0 : loop_inside_[parent];
        const ps::Statement* statement = statement_of(walk.nodes[i]);
        if (statement == nullptr) {
            continue;
        }
        if (const auto* function = statement->as<ps::FunctionDef>()) {
            definitions_.push_back(
                {definition_identity(*function, lines, source), inner_[i], false});
        } else if (const auto* definition = statement->as<ps::ClassDef>()) {
            definitions_.push_back(
                {definition_identity(*definition, lines, source), inner_[i], true});
        } else {
            loop_inside_[i] = loop_inside_[i] != 0 || is_loop(*statement) ? 1 : 0;
            continue;
        }
        inner_[i] = static_cast<std::uint32_t>(definitions_.size() - 1);
    }
}

std::optional<DefinitionIdentityRow> EnclosingDefinitions::first_from(std::uint32_t start,
                                                                      bool is_class) const {
    for (std::uint32_t at = start; at != kNone; at = definitions_[at].outer) {
        if (definitions_[at].is_class == is_class) {
            return definitions_[at].identity;
        }
    }
    return std::nullopt;
}

std::vector<DefinitionIdentityRow> EnclosingDefinitions::every_from(std::uint32_t start,
                                                                    bool is_class) const {
    // Counted first: the list is allocated once.
    std::size_t count = 0;
    for (std::uint32_t at = start; at != kNone; at = definitions_[at].outer) {
        count += definitions_[at].is_class == is_class ? 1 : 0;
    }
    std::vector<DefinitionIdentityRow> found;
    found.reserve(count);
    for (std::uint32_t at = start; at != kNone && found.size() < count;
         at = definitions_[at].outer) {
        if (definitions_[at].is_class == is_class) {
            found.push_back(definitions_[at].identity);
        }
    }
    return found;
}

std::vector<DefinitionIdentityRow> EnclosingDefinitions::enclosing_classes(
    std::uint32_t position) const {
    return every_from(scope(position), true);
}

std::vector<DefinitionIdentityRow> EnclosingDefinitions::enclosing_functions(
    std::uint32_t position) const {
    return every_from(scope(position), false);
}

std::optional<DefinitionIdentityRow> EnclosingDefinitions::nearest_class(
    std::uint32_t position) const {
    return first_from(scope(position), true);
}

std::optional<DefinitionIdentityRow> EnclosingDefinitions::nearest_function(
    std::uint32_t position) const {
    return first_from(scope(position), false);
}

bool EnclosingDefinitions::has_loop_ancestor(std::uint32_t position) const noexcept {
    const std::uint32_t parent = (*parents_)[position];
    return parent != syntax::NodesWithParents::kNoParent && loop_inside_[parent] != 0;
}

}  // namespace tovra::facts::common
