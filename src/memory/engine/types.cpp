#include "memory/engine/types.hpp"

#include <array>

namespace tovra::memory::engine {
namespace {

constexpr std::array<std::string_view, 7> kRelationshipNames = {
    "link", "related", "depends-on", "supersedes", "discovered-from", "implements", "documents",
};

constexpr std::array<std::string_view, 3> kDirectionNames = {"outbound", "inbound", "both"};

}  // namespace

std::string_view relationship_name(MemoryGraphRelationship relationship) noexcept {
    return kRelationshipNames[static_cast<std::size_t>(relationship)];
}

std::optional<MemoryGraphRelationship> relationship_named(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kRelationshipNames.size(); ++i) {
        if (kRelationshipNames[i] == name) {
            return static_cast<MemoryGraphRelationship>(i);
        }
    }
    return std::nullopt;
}

std::optional<MemoryGraphDirection> direction_named(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kDirectionNames.size(); ++i) {
        if (kDirectionNames[i] == name) {
            return static_cast<MemoryGraphDirection>(i);
        }
    }
    return std::nullopt;
}

}  // namespace tovra::memory::engine
