#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tovra::memory::engine {

// Which links of a document a graph walk follows.
enum class MemoryGraphDirection : std::uint8_t {
    outbound = 0,  // the links the document authors
    inbound = 1,   // the resolved links that point at it
    both = 2,
};

// The kinds of relationship a graph walk may be limited to; `link` stands for links stored
// without a relationship kind.
enum class MemoryGraphRelationship : std::uint8_t {
    link = 0,
    related = 1,
    depends_on = 2,
    supersedes = 3,
    discovered_from = 4,
    implements = 5,
    documents = 6,
};

// The text of a relationship as the index stores it in `links.relationship_kind` ("link" for
// none), and the relationship named by such a text (exact bytes; none for any other text).
std::string_view relationship_name(MemoryGraphRelationship relationship) noexcept;
std::optional<MemoryGraphRelationship> relationship_named(std::string_view name) noexcept;

// The direction named "outbound", "inbound" or "both" (exact bytes; none for any other text).
std::optional<MemoryGraphDirection> direction_named(std::string_view name) noexcept;

}  // namespace tovra::memory::engine
