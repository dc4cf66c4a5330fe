#pragma once

#include <future>
#include <optional>
#include <string>

#include "memory/source/detail/git_tracking.hpp"
#include "memory/source/models.hpp"
#include "memory/source/types.hpp"

namespace tovra::memory::source {

// Tells how Git sees discovered records (tracked when the index holds one, whatever the ignore
// rules say; otherwise ignored through the kind of file whose pattern excludes it; otherwise
// untracked; "unavailable" without a repository with a work tree around the root, or when its
// index or exclude rules cannot be read) once they are asked about, from the repository opened
// beforehand on another thread (the first question waits for it) or, without such an opening,
// opened at the first question. A classifier is asked by one thread at a time.
class TrackingClassifier {
  public:
    // Asks Git nothing: every record stays "unavailable".
    TrackingClassifier() = default;
    // Opens the repository around `repository_root` at the first question.
    explicit TrackingClassifier(std::string repository_root);
    // Takes the repository being opened on another thread.
    explicit TrackingClassifier(std::future<std::optional<detail::GitClassification>> opening);

    void classify(DiscoveredDocument& document);
    void classify(DiscoveredSkillFile& file);

  private:
    detail::GitClassification* context();

    std::optional<std::string> repository_root_;
    std::future<std::optional<detail::GitClassification>> opening_;
    std::optional<detail::GitClassification> context_;
};

// How Git sees the file at `filesystem_path` (the repository root as the caller gave it, joined
// with names below it); "unavailable" when Git cannot tell.
GitTracking classify_path(detail::GitClassification& context, const std::string& filesystem_path);

}  // namespace tovra::memory::source
