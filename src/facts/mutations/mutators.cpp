/*
 * Decides from the shape of the syntax alone whether a call or an assignment target changes a
 * value in place, and which name that value is reached through. Both root lookups share one walk
 * down the chain, and no types or bindings are consulted.
 */
#include "facts/mutations/mutators.hpp"

#include <algorithm>
#include <array>

namespace tovra::facts::mutations {

namespace ps = platform::python_syntax;

bool is_mutator_call(const ps::Call& call) noexcept {
    const auto* attribute = call.func->as<ps::Attribute>();
    if (attribute == nullptr) {
        return false;
    }
    // Most attribute names are told apart by their length alone.
    const std::string_view name = attribute->attr;
    switch (name.size()) {
        case 3:
            return name == "add" || name == "pop";
        case 5:
            return name == "clear";
        case 6: {
            static constexpr std::array<std::string_view, 5> kSix = {"append", "extend", "insert",
                                                                     "remove", "update"};
            return std::ranges::find(kSix, name) != kSix.end();
        }
        case 10:
            return name == "setdefault";
        default:
            return false;
    }
}

std::optional<std::string_view> attribute_root_name(const ps::Expression& expression) noexcept {
    const ps::Expression* current = &expression;
    while (true) {
        // Each step moves to the value on the left, so the index of a subscript is never entered:
        // `a[b.c].d` goes to `a[b.c]`, then to a, and b is not considered.
        if (const auto* attribute = current->as<ps::Attribute>()) {
            current = attribute->value;
        } else if (const auto* subscript = current->as<ps::Subscript>()) {
            current = subscript->value;
        } else {
            break;
        }
    }
    if (const auto* name = current->as<ps::Name>()) {
        return name->id;
    }
    return std::nullopt;
}

std::optional<std::string_view> changed_root_name(const ps::Expression& target) noexcept {
    // Assigning to a bare name rebinds it and leaves the old value as it was, so the walk starts
    // only from an attribute or subscript.
    if (!target.is<ps::Attribute>() && !target.is<ps::Subscript>()) {
        return std::nullopt;
    }
    return attribute_root_name(target);
}

}  // namespace tovra::facts::mutations
