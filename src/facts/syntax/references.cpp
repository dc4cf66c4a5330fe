#include "facts/syntax/references.hpp"

#include <cstddef>
#include <string_view>

namespace tovra::facts::syntax {

namespace ps = platform::python_syntax;

bool next_reference_piece(const ps::Expression*& at, std::string_view& piece) noexcept {
    while (const auto* subscript = at->as<ps::Subscript>()) {
        at = subscript->value;
    }
    if (const auto* name = at->as<ps::Name>()) {
        piece = name->id;
        at = nullptr;
        return true;
    }
    const auto* attribute = at->as<ps::Attribute>();
    if (attribute == nullptr) {
        return false;
    }
    piece = attribute->attr;
    at = attribute->value;
    return true;
}

// Walked twice from the outermost attribute down to the base name: once to count the pieces,
// once to write them from the back, so the list is the only allocation.
std::vector<std::string> strict_reference_parts(const ps::Expression& expression) {
    std::size_t count = 0;
    std::string_view piece;
    for (const ps::Expression* at = &expression; at != nullptr; ++count) {
        if (!next_reference_piece(at, piece)) {
            return {};
        }
    }
    std::vector<std::string> parts(count);
    for (const ps::Expression* at = &expression; at != nullptr;) {
        next_reference_piece(at, piece);
        parts[--count] = piece;
    }
    return parts;
}

}  // namespace tovra::facts::syntax
