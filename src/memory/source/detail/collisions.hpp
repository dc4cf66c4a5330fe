#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "memory/source/models.hpp"

namespace tovra::memory::source::detail {

// Groups of repository-relative paths under a shared key, keys in byte order, paths in the
// order they were added.
using PathGroups = std::map<std::string, std::vector<std::string_view>, std::less<>>;

class CollisionAnalysis {
  public:
    explicit CollisionAnalysis(std::vector<DiscoveryDiagnostic>& diagnostics)
        : diagnostics_(diagnostics) {}

    // One diagnostic of the kind and message for every member of every group of two or more.
    void append_duplicate_groups(const PathGroups& groups, DiscoveryDiagnosticKind kind,
                                 std::string_view message);
    // The same for every group that holds two or more different paths.
    void append_case_groups(const PathGroups& groups);

  private:
    void append(std::string_view path, DiscoveryDiagnosticKind kind, std::string_view message);

    std::vector<DiscoveryDiagnostic>& diagnostics_;
};

}  // namespace tovra::memory::source::detail
