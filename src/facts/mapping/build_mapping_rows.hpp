#pragma once

#include <cstddef>
#include <string_view>

#include "facts/mapping/models.hpp"
#include "facts/positions/models.hpp"
#include "platform/python_syntax/tree.hpp"
#include "platform/result/result.hpp"

namespace tovra::facts::mapping {

// A module whose index would hold more than `limit_bytes` of expression rows.
struct MappingTooLarge {
    std::size_t limit_bytes = 0;
};

// The bytes of expression rows one index may hold: far above what real modules need (no file of
// the standard library needs 2 MiB), far below what long chains would make.
inline constexpr std::size_t kMappingRowLimit = std::size_t{256} << 20;

// The mapping index of a module, from the statements of its body: the two import lists, the
// module-level functions and the methods of module-level classes in source order (each class's
// methods at the place of the class), and the module-level classes. Definitions nested in other
// statements are not indexed. In declaration mode only what identifies a declaration is filled
// in (names, lines, class names, bases). Built anew on every call; refused only when its
// expression rows would pass `limit_bytes`.
platform::result::Result<MappingRows, MappingTooLarge> build_mapping_rows(
    platform::python_syntax::NodeList<platform::python_syntax::Statement> body,
    const positions::LineIndex& lines, std::string_view source, bool declarations_only,
    std::size_t limit_bytes = kMappingRowLimit);

}  // namespace tovra::facts::mapping
