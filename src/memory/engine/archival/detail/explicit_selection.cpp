/*
 * Plans the moves for paths named in an archive request. Each path is normalised, looked up among
 * the discovered documents, tested against the refusal rules and turned into a move by
 * document_move. The first path that fails any step ends the planning with an error, so the caller
 * gets either the complete plan or none of it. A map keyed by source path merges repeated requests
 * and sets the order of the result.
 */
#include "memory/engine/archival/detail/selection.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::archival::detail {
namespace {

using source::DiscoveredDocument;

// Makes the map of moves iterate in the order of component_order_less. Keys of which neither sorts
// before the other count as one, which is how duplicates are found.
struct ComponentOrder {
    bool operator()(const std::string& left, const std::string& right) const noexcept {
        return component_order_less(left, right);
    }
};

// The requested path as "/"-joined plain names: repeated separators and inner "." dropped;
// nothing for an absolute path, a leading ".", or a "..".
std::optional<std::string> plain_relative(std::string_view path) {
    if (path.starts_with('/')) {
        return std::nullopt;
    }
    std::string plain;
    std::size_t position = 0;
    bool first = true;
    // The bound includes path.size() so that an empty last component is visited too; it is then
    // skipped. "a/./b/" yields "a", ".", "b" and "", giving "a/b", so a bundle folder may be
    // written with a trailing slash. An empty request gives an empty string, which is left to the
    // lookup.
    while (position <= path.size()) {
        const std::size_t end = std::min(path.find('/', position), path.size());
        const std::string_view component = path.substr(position, end - position);
        position = end + 1;
        if (component == ".." || (component == "." && first)) {
            return std::nullopt;
        }
        first = false;
        if (component.empty() || component == ".") {
            continue;
        }
        if (!plain.empty()) {
            plain.push_back('/');
        }
        plain.append(component);
    }
    return plain;
}

// Every document by its path, and every skill also by its bundle folder.
std::map<std::string_view, const DiscoveredDocument*> documents_by_path(
    const source::DiscoveryResult& discovery) {
    // Keys and pointers refer into the discovery result, which must outlive the map and stay
    // unchanged.
    std::map<std::string_view, const DiscoveredDocument*> by_path;
    for (const DiscoveredDocument& document : discovery.documents) {
        const std::string_view path = document.repository_relative_path;
        by_path.emplace(path, &document);
        if (document.artifact_kind == source::ArtifactKind::skill) {
            if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
                // A skill at "skills/a/SKILL.md" is thus also found as "skills/a". emplace leaves
                // an existing key alone, so the first document to claim a path keeps it.
                by_path.emplace(path.substr(0, slash), &document);
            }
        }
    }
    return by_path;
}

platform::result::Failure<MemoryIndexError> refused(std::string_view reason,
                                                    std::string_view path) {
    return failure(MemoryIndexError::archive(std::string(reason) + ": " + std::string(path)));
}

// Why the document may not be archived on request, if it may not.
std::optional<std::string_view> refusal(const DiscoveredDocument& document, bool confirmed) {
    if (document.archived) {
        return "source is already archived";
    }
    // A document without a lifecycle needs no confirmation. For the others the finished test comes
    // first, so confirming does not let an active task through.
    if (!document.lifecycle) {
        return std::nullopt;
    }
    if (!finished(*document.lifecycle)) {
        return "active task must move to completed, cancelled, or superseded before archival";
    }
    if (!confirmed) {
        return "explicit terminal task archival requires --yes";
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<PlannedMove>> explicit_moves(const source::DiscoveryResult& discovery,
                                                const MemoryArchiveRequest& request) {
    const auto by_path = documents_by_path(discovery);
    std::map<std::string, PlannedMove, ComponentOrder> moves;
    for (const std::string& requested : request.requested_paths) {
        // Only for messages, as the request may hold bytes that are not UTF-8; the lookup uses the
        // original bytes.
        const std::string shown = platform::text::lossy_utf8(requested);
        const auto plain = plain_relative(requested);
        if (!plain) {
            return refused("explicit path must be repository-relative without traversal", shown);
        }
        const auto found = by_path.find(*plain);
        if (found == by_path.end()) {
            return refused("explicit path is not one canonical document or skill bundle", shown);
        }
        const DiscoveredDocument& document = *found->second;
        if (const auto reason = refusal(document, request.confirmed)) {
            return refused(*reason, document.repository_relative_path);
        }
        auto move = document_move(request.repository_root, document);
        if (!move) {
            return failure(std::move(move).error());
        }
        std::string key = move.value().source_text;
        // Naming a skill's file and its bundle folder reaches the same document and so the same
        // source text; the second emplace changes nothing and one move remains. The key is a
        // separate copy because the move itself is given away in the same call.
        moves.emplace(std::move(key), std::move(move).value());
    }
    std::vector<PlannedMove> ordered;
    ordered.reserve(moves.size());
    for (auto& [source, move] : moves) {
        ordered.push_back(std::move(move));
    }
    return ordered;
}

}  // namespace tovra::memory::engine::archival::detail
