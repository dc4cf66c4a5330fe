#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "memory/source/models.hpp"

namespace tovra::memory::engine::synchronization::detail {

// What synchronisation compares of one source, discovered or stored. Sources are matched by
// `key`: a document's identity, or for a skill file its skill's identity, U+001F and its path in
// the bundle. `identity` re-pairs skill files that moved inside their bundle.
struct SourceFact {
    std::string key;
    std::string identity;
    std::string repository_relative_path;
    std::string content_sha256;
};

// The key of a skill file, built alike from discovered files and stored rows.
std::string skill_file_key(std::string_view skill_identity, std::string_view bundle_relative_path);

// The facts of the discovered sources, in their order.
std::vector<SourceFact> document_facts(const std::vector<source::DiscoveredDocument>& documents);
std::vector<SourceFact> skill_file_facts(const std::vector<source::DiscoveredSkillFile>& files);

}  // namespace tovra::memory::engine::synchronization::detail
