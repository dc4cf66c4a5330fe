#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "memory/corpus/models.hpp"

namespace tovra::memory::graph::detail {

// The documents a target text names, as positions in the corpus, in corpus order. `refused`
// tells that the target was refused as a path relative to the linking document (it begins
// with "/" or climbs above the repository root); the list is then empty.
struct TargetCandidates {
    std::span<const std::size_t> documents;
    bool refused = false;
};

// The corpus documents by every name a link may give them. A target is read, in this order, as
// an identity, a repository path, a path relative to the linking document, a file name, a file
// name without ".md", and a slug; the first reading that names any document decides. Keeps
// views into the corpus, which must outlive it.
class DocumentTargets {
  public:
    explicit DocumentTargets(const corpus::MemoryCorpus& corpus);

    // The documents that `target`, written in the document at `linking`, names.
    TargetCandidates resolve(std::size_t linking, std::string_view target) const;

    // The first document in corpus order with that identity; nothing when there is none.
    const corpus::CorpusDocument* first_with_identity(std::string_view identity) const;

  private:
    using Positions = std::unordered_map<std::string_view, std::vector<std::size_t>>;

    static std::span<const std::size_t> find(const Positions& positions, std::string_view key);
    TargetCandidates relative_path(std::size_t linking, std::string_view target) const;

    const corpus::MemoryCorpus& corpus_;
    Positions by_identity_;
    Positions by_path_;
    Positions by_basename_;
    Positions by_stem_;  // the basename without a final ".md"
    Positions by_slug_;
};

}  // namespace tovra::memory::graph::detail
