#pragma once

#include <optional>
#include <string>

#include "memory/source/detail/git_tracking.hpp"
#include "memory/source/models.hpp"
#include "memory/source/types.hpp"

namespace tovra::memory::source {

// Sets how Git sees every document and skill file of the result: tracked when the index holds
// it (whatever the ignore rules say), otherwise ignored through the kind of file whose pattern
// excludes it, otherwise untracked. Without a repository with a work tree around the root, or
// when its index or exclude rules cannot be read, every record stays "unavailable".
void classify(const std::string& repository_root, DiscoveryResult& result);

// The same with the Git repository opened beforehand (`detail::open_git_classification`);
// nothing opened leaves every record "unavailable".
void classify(std::optional<detail::GitClassification>& context, DiscoveryResult& result);

// How Git sees the file at `filesystem_path` (the repository root as the caller gave it, joined
// with names below it); "unavailable" when Git cannot tell.
GitTracking classify_path(detail::GitClassification& context, const std::string& filesystem_path);

}  // namespace tovra::memory::source
