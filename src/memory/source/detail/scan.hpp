#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/source/models.hpp"
#include "memory/source/types.hpp"
#include "platform/files/directory.hpp"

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
//
// The walk lists folders itself and leaves the costly steps (reading and hashing each document,
// walking each skill bundle) for later; `run_deferred` runs them on the worker pool, each with a
// scan of its own, and appends what each found in the order the walk met them, so the result is
// the one a walk doing every step in place would give.
class DiscoveryScan {
  public:
    using Step = std::function<void(DiscoveryScan&)>;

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

    // Keeps the folder open until the deferred steps have run: they read below it.
    const platform::files::Directory& keep(platform::files::Directory folder);
    // Leaves the step for `run_deferred`; it fills the scan it is given, not this one.
    void defer(Step step) { deferred_.push_back(std::move(step)); }
    // Runs every deferred step and appends their findings in the order they were deferred.
    void run_deferred();

  private:
    std::string root_;
    DiscoveryResult result_;
    std::deque<platform::files::Directory> kept_;  // references to them stay valid
    std::vector<Step> deferred_;
};

}  // namespace tovra::memory::source::detail
