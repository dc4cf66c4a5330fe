#pragma once

#include <cstdint>
#include <string_view>

namespace tovra::memory::engine::detail::reporting {

// The layout version of the index file and the version of the markdown parsing that fills it.
// The schema text stores both in its one `meta` row.
inline constexpr std::uint32_t kSchemaVersion = 3;
inline constexpr std::uint32_t kParserContractVersion = 1;

// The one text that creates an index: its tables, its views and the `meta` row, in the order in
// which each object can be created. The build runs exactly this text, and callers are handed it.
std::string_view schema_sql() noexcept;

}  // namespace tovra::memory::engine::detail::reporting
