/*
 * Turns discovered documents and skill files into the uniform facts that classify() matches by key
 * and compares by hash and path.
 */
#include "memory/engine/synchronization/detail/source_facts.hpp"

namespace tovra::memory::engine::synchronization::detail {

std::string skill_file_key(std::string_view skill_identity, std::string_view bundle_relative_path) {
    std::string key;
    key.reserve(skill_identity.size() + 1 + bundle_relative_path.size());
    // The separator keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // both give "abc".
    key.append(skill_identity).push_back('\x1f');
    key.append(bundle_relative_path);
    return key;
}

std::vector<SourceFact> document_facts(const std::vector<source::DiscoveredDocument>& documents) {
    std::vector<SourceFact> facts;
    facts.reserve(documents.size());
    for (const source::DiscoveredDocument& document : documents) {
        // The identity serves as key too, so a document that changes its path keeps its key and
        // can count as moved.
        facts.push_back(SourceFact{document.identity, document.identity,
                                   document.repository_relative_path, document.content_sha256});
    }
    return facts;
}

std::vector<SourceFact> skill_file_facts(const std::vector<source::DiscoveredSkillFile>& files) {
    std::vector<SourceFact> facts;
    facts.reserve(files.size());
    for (const source::DiscoveredSkillFile& file : files) {
        // Renaming a file in its bundle changes the key but not the identity, which lets
        // repair_moves() pair the two by identity and hash.
        facts.push_back(SourceFact{skill_file_key(file.skill_identity, file.bundle_relative_path),
                                   file.skill_identity, file.repository_relative_path,
                                   file.content_sha256});
    }
    return facts;
}

}  // namespace tovra::memory::engine::synchronization::detail
