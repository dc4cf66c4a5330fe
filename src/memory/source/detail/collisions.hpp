#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/source/models.hpp"

namespace tovra::memory::source::detail {

// Paths filed under shared keys: for every path added, the group of its key, with the number of
// paths in each group and whether a group holds two different paths. The keys and paths viewed
// must outlive the groups; keys made for the groups are kept by them.
class PathGroups {
  public:
    void add(std::string_view key, std::string_view path);
    void add(std::string&& key, std::string_view path);

  private:
    friend class CollisionAnalysis;

    struct Group {
        std::uint32_t size = 0;
        std::string_view first;  // the path added first
        bool different = false;  // a path other than `first` was added
    };

    std::unordered_map<std::string_view, std::uint32_t> numbers_;
    std::vector<Group> groups_;
    std::vector<std::uint32_t> group_of_;  // per path added
    std::vector<std::string_view> paths_;
    std::deque<std::string> made_keys_;
};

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
