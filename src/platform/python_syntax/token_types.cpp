/*
 * Both lookups read one table indexed by the kind's numeric value, so table and enum must keep the
 * same order.
 */
#include "platform/python_syntax/token_types.hpp"

#include "platform/python_syntax/detail/token_kind_table.hpp"

namespace tovra::platform::python_syntax {
namespace {

const detail::KindInfo& info(TokenKind kind) noexcept {
    const auto index = static_cast<std::size_t>(kind);
    // An out-of-range kind gets the last entry rather than a read past the end.
    return detail::kKinds[index < detail::kKinds.size() ? index : detail::kKinds.size() - 1];
}

}  // namespace

std::string_view token_kind_text(TokenKind kind) noexcept {
    return info(kind).text;
}

std::string_view token_kind_name(TokenKind kind) noexcept {
    return info(kind).name;
}

}  // namespace tovra::platform::python_syntax
