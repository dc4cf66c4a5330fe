#pragma once

#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/source/models.hpp"

namespace tovra::memory::engine::archival::detail {

// One move into the archive: a document's file, or a skill's whole bundle folder, to the same
// place below ".ai/_archive" that it has below ".ai".
struct PlannedMove {
    std::string source_path;       // the repository root joined with `source_text`
    std::string destination_path;  // the repository root joined with `destination_text`
    std::string source_text;       // repository-relative, "/"-joined
    std::string destination_text;
    bool bundle = false;  // a skill bundle folder rather than a document file
};

// The move that archives the document (for a skill, its bundle folder), or the archive error
// that refuses a source outside the memory folder.
Result<PlannedMove> document_move(const std::string& repository_root,
                                  const source::DiscoveredDocument& document);

// The components of a relative path joined with "/", each made valid UTF-8 (invalid sequences
// replaced); empty components are dropped.
std::string to_posix(std::string_view relative_path);

// Whether `left` sorts before `right` comparing "/"-separated components one by one, the bytes
// of each compared as unsigned, a prefix before the longer path.
bool component_order_less(std::string_view left, std::string_view right) noexcept;

}  // namespace tovra::memory::engine::archival::detail
