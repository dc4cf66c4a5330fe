#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memory/corpus/models.hpp"
#include "memory/graph/large_pages.hpp"

namespace tovra::memory::graph::detail {

// The documents a target text names, as positions in the corpus, in corpus order. `refused`
// tells that the target was refused as a path relative to the linking document (it begins
// with "/" or climbs above the repository root); the list is then empty.
struct TargetCandidates {
    std::span<const std::uint32_t> documents;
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

    // The position of the first document in corpus order with the identity of the document at
    // `position`.
    std::size_t first_with_identity_at(std::size_t position) const {
        return first_with_identity_[position];
    }

  private:
    // The readings of a name, in the order they are tried (a relative path is tried between the
    // repository path and the file name, through `kPath`).
    enum Reading : std::size_t { kIdentity, kPath, kBasename, kStem, kSlug, kReadings };

    // The documents that the name numbered `name` names under `reading`.
    std::span<const std::uint32_t> named(std::uint32_t name, Reading reading) const;
    // The documents of the first reading that the name has, in the order readings are tried,
    // and that reading; none for kNoName.
    std::span<const std::uint32_t> first_named(std::uint32_t name, Reading& reading) const;
    // The number of the name, or kNoName.
    std::uint32_t name_of(std::string_view text) const;
    // `name` is the number of `target` itself.
    TargetCandidates relative_path(std::size_t linking, std::string_view target,
                                   std::uint32_t name) const;

    static constexpr std::uint32_t kNoName = UINT32_MAX;

    const corpus::MemoryCorpus& corpus_;
    // Whether every document's file name is the last component of its repository path (as
    // discovery makes them), so that a path ending in a name no document has names none.
    bool basenames_end_paths_ = true;
    // One place of the table of names: the high half of a name's hash and its number, or kNoName
    // in an empty place.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t name = kNoName;
    };
    // The place of the table that holds `text`, which has the hash, or else the empty place
    // where it would go.
    std::size_t place_of(std::string_view text, std::uint64_t hash) const;

    // Every name a document answers to, numbered; one lookup serves every reading of a text.
    // The names by number, and a table of them open to linear probing: its size is a power of
    // two at least twice the number of names, so a name not there is usually told by one place
    // alone, and a text is read only when the high half of its hash matches.
    Array<std::string_view> names_;
    Array<Slot> slots_;
    // The documents of name n from positions_[starts_[n]] up to the next start, by reading and
    // then in corpus order, each with its reading beside it in readings_. Most names have one
    // reading of one document.
    Array<std::uint32_t> starts_;
    Array<std::uint32_t> positions_;
    Array<std::uint8_t> readings_;
    // By corpus position, the folder of the document's repository path (the text before its
    // last "/", or none at the top): its size and its number of components.
    struct Folder {
        std::uint32_t size = 0;
        std::uint32_t components = 0;
    };
    Array<Folder> folders_;
    // By corpus position, the position of the first document with the same identity.
    Array<std::uint32_t> first_with_identity_;
};

}  // namespace tovra::memory::graph::detail
