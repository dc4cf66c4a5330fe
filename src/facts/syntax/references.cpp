#include "facts/syntax/references.hpp"

#include <string_view>

namespace tovra::facts::syntax {

namespace ps = platform::python_syntax;

std::vector<std::string> strict_reference_parts(const ps::Expression& expression) {
    // Walk from the outermost attribute down to the base name, then reverse.
    std::vector<std::string_view> pieces;
    const ps::Expression* at = &expression;
    for (;;) {
        while (const auto* subscript = at->as<ps::Subscript>()) {
            at = subscript->value;
        }
        if (const auto* name = at->as<ps::Name>()) {
            pieces.push_back(name->id);
            break;
        }
        const auto* attribute = at->as<ps::Attribute>();
        if (attribute == nullptr) {
            return {};
        }
        pieces.push_back(attribute->attr);
        at = attribute->value;
    }
    return {pieces.rbegin(), pieces.rend()};
}

}  // namespace tovra::facts::syntax
