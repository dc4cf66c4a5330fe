#include "memory/engine/publication/detail/discovery_order.hpp"

#include <algorithm>
#include <tuple>

namespace tovra::memory::engine::publication::detail {

void prepare_discovery(source::DiscoveryResult& discovery) {
    const auto by_path = [](const auto& a, const auto& b) {
        return a.repository_relative_path < b.repository_relative_path;
    };
    std::stable_sort(discovery.documents.begin(), discovery.documents.end(), by_path);
    std::stable_sort(discovery.skill_files.begin(), discovery.skill_files.end(), by_path);
    std::stable_sort(
        discovery.diagnostics.begin(), discovery.diagnostics.end(),
        [](const source::DiscoveryDiagnostic& a, const source::DiscoveryDiagnostic& b) {
            return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
        });
}

}  // namespace tovra::memory::engine::publication::detail
