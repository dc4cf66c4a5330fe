#include "facts/mutations/mutators.hpp"

#include <algorithm>
#include <array>

namespace tovra::facts::mutations {

namespace ps = platform::python_syntax;

bool is_mutator_call(const ps::Call& call) noexcept {
    static constexpr std::array<std::string_view, 9> kMutators = {
        "add", "pop", "clear", "append", "extend", "insert", "remove", "update", "setdefault"};
    const auto* attribute = call.func->as<ps::Attribute>();
    return attribute != nullptr && std::ranges::find(kMutators, attribute->attr) != kMutators.end();
}

std::optional<std::string_view> attribute_root_name(const ps::Expression& expression) noexcept {
    const ps::Expression* current = &expression;
    while (true) {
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
    if (!target.is<ps::Attribute>() && !target.is<ps::Subscript>()) {
        return std::nullopt;
    }
    return attribute_root_name(target);
}

}  // namespace tovra::facts::mutations
