#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "memory/source/models.hpp"
#include "memory/source/types.hpp"

namespace tovra::memory::source::detail {

// Where an entry of the memory folder lies: its native path, the caller's root joined with
// ".ai" and the names on the way down, and its portable form below the root ("/"-joined),
// present while every name on the way is UTF-8.
struct SourcePath {
    std::string native;
    std::optional<std::string> portable;

    SourcePath child(std::string_view name) const;
};

// One discovery run: the caller's root and the result being filled.
class DiscoveryScan {
  public:
    explicit DiscoveryScan(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }
    // The memory folder ".ai" below the root.
    SourcePath memory_folder() const;

    DiscoveryResult& result() { return result_; }
    DiscoveryResult take_result() { return std::move(result_); }

    // Appends a diagnostic about the entry at `path`: its portable path, or else its native
    // path with every invalid UTF-8 sequence replaced by U+FFFD.
    void report(const SourcePath& path, DiscoveryDiagnosticKind kind, std::string_view message,
                std::string_view detail = {});

  private:
    std::string root_;
    DiscoveryResult result_;
};

}  // namespace tovra::memory::source::detail
