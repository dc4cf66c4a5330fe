/*
 * Files the path of each discovered record under its keys, then turns the groups that collide into
 * diagnostics in the same result. All paths must be added before the first append, because a
 * group's size and whether its paths differ are settled only by the last one. The groups view
 * strings inside the records, so the record lists must not grow or be sorted until the appending
 * is done.
 */
#include "memory/source/append_collision_diagnostics.hpp"

#include "memory/source/detail/collisions.hpp"
#include "memory/source/detail/messages.hpp"
#include "platform/text/unicode.hpp"

namespace tovra::memory::source {

void append_collision_diagnostics(const std::string& /*repository_root*/, DiscoveryResult& result) {
    // Every path here is already repository-relative, which is what the diagnostics show.
    detail::PathGroups identities;
    detail::PathGroups basenames;
    detail::PathGroups lower_cased;
    for (const DiscoveredDocument& document : result.documents) {
        identities.add(std::string_view(document.identity), document.repository_relative_path);
        if (document.artifact_kind != ArtifactKind::skill) {
            basenames.add(std::string_view(document.basename), document.repository_relative_path);
        }
        // The lower-cased key belongs to no record, so the groups have to keep the string
        // themselves.
        lower_cased.add(platform::text::lower_case(document.repository_relative_path),
                        document.repository_relative_path);
    }
    for (const DiscoveredSkillFile& file : result.skill_files) {
        lower_cased.add(platform::text::lower_case(file.repository_relative_path),
                        file.repository_relative_path);
    }
    // The groups view the records' paths, which appending diagnostics leaves in place.
    detail::CollisionAnalysis analysis(result.diagnostics);
    analysis.append_duplicate_groups(identities, DiscoveryDiagnosticKind::duplicate_identity,
                                     detail::kDuplicateIdentity);
    analysis.append_duplicate_groups(basenames, DiscoveryDiagnosticKind::duplicate_basename,
                                     detail::kDuplicateBasename);
    // Case groups count different paths, not members: "a/B.md" and "a/b.md" share a key and are
    // both reported.
    analysis.append_case_groups(lower_cased);
}

}  // namespace tovra::memory::source
