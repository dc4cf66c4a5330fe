#include "memory/source/detail/collisions.hpp"

#include <set>

#include "memory/source/detail/messages.hpp"

namespace tovra::memory::source::detail {

void CollisionAnalysis::append_duplicate_groups(const PathGroups& groups,
                                                DiscoveryDiagnosticKind kind,
                                                std::string_view message) {
    for (const auto& [key, paths] : groups) {
        if (paths.size() < 2) {
            continue;
        }
        for (const std::string_view path : paths) {
            append(path, kind, message);
        }
    }
}

void CollisionAnalysis::append_case_groups(const PathGroups& groups) {
    for (const auto& [key, paths] : groups) {
        if (std::set<std::string_view>(paths.begin(), paths.end()).size() < 2) {
            continue;
        }
        for (const std::string_view path : paths) {
            append(path, DiscoveryDiagnosticKind::case_collision, kCaseCollision);
        }
    }
}

void CollisionAnalysis::append(std::string_view path, DiscoveryDiagnosticKind kind,
                               std::string_view message) {
    diagnostics_.push_back(DiscoveryDiagnostic{std::string(path), std::string(message), kind});
}

}  // namespace tovra::memory::source::detail
