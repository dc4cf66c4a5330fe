/*
 * Sorts the three lists in place, so equal input in a different order yields the same sequence,
 * apart from entries with equal keys, which keep their incoming order.
 */
#include "memory/engine/publication/detail/discovery_order.hpp"

#include <algorithm>
#include <tuple>

namespace tovra::memory::engine::publication::detail {

void prepare_discovery(source::DiscoveryResult& discovery) {
    // Discovery's lists come sorted already: a check of the order spares moving every record.
    const auto by_path = [](const auto& a, const auto& b) {
        // Whole paths are compared, not components: "a-b.md" comes before "a/b.md" because '-' is
        // 0x2D and '/' is 0x2F.
        return a.repository_relative_path < b.repository_relative_path;
    };
    const auto sort = [&by_path](auto& records) {
        if (!std::is_sorted(records.begin(), records.end(), by_path)) {
            std::stable_sort(records.begin(), records.end(), by_path);
        }
    };
    sort(discovery.documents);
    sort(discovery.skill_files);
    // Sorted without a prior check, since only the two path lists are expected to arrive in order.
    std::stable_sort(
        discovery.diagnostics.begin(), discovery.diagnostics.end(),
        [](const source::DiscoveryDiagnostic& a, const source::DiscoveryDiagnostic& b) {
            return std::tie(a.path, a.kind) < std::tie(b.path, b.kind);
        });
}

}  // namespace tovra::memory::engine::publication::detail
