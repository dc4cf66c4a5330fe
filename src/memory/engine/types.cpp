/*
 * Translates graph enums to and from their text by scanning small constant tables. Relationships
 * use one table for both ways, so a name given out by one lookup is read back as the same value by
 * the other.
 */
#include "memory/engine/types.hpp"

namespace tovra::memory::engine {
namespace {

// One row of a name table: the value and the name callers give it.
template <class Enum>
struct Named {
    Enum value;
    std::string_view name;
};

using Relationship = MemoryGraphRelationship;
// A relationship needs a row here to have a name at all; the names are literals, so the views
// handed out stay valid for the whole run.
constexpr Named<Relationship> kRelationshipNames[] = {
    {Relationship::link, "link"},
    {Relationship::related, "related"},
    {Relationship::depends_on, "depends-on"},
    {Relationship::supersedes, "supersedes"},
    {Relationship::discovered_from, "discovered-from"},
    {Relationship::implements, "implements"},
    {Relationship::documents, "documents"},
};

constexpr Named<MemoryGraphDirection> kDirectionNames[] = {
    {MemoryGraphDirection::outbound, "outbound"},
    {MemoryGraphDirection::inbound, "inbound"},
    {MemoryGraphDirection::both, "both"},
};

template <class Enum, std::size_t N>
std::optional<Enum> value_named(const Named<Enum> (&rows)[N], std::string_view name) noexcept {
    for (const Named<Enum>& row : rows) {
        if (row.name == name) {
            return row.value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string_view relationship_name(MemoryGraphRelationship relationship) noexcept {
    for (const Named<Relationship>& row : kRelationshipNames) {
        if (row.value == relationship) {
            return row.name;
        }
    }
    // Reached for a value with no row, such as 7 cast to the enum; the view is then empty.
    return {};
}

std::optional<MemoryGraphRelationship> relationship_named(std::string_view name) noexcept {
    return value_named(kRelationshipNames, name);
}

std::optional<MemoryGraphDirection> direction_named(std::string_view name) noexcept {
    return value_named(kDirectionNames, name);
}

}  // namespace tovra::memory::engine
