/*
 * Plans where an archived document goes. document_move picks the file or, for a skill, the folder
 * that holds it, takes the part below the memory folder and puts it under the archive folder. Its
 * texts pass through to_posix, while its paths keep the raw bytes. to_posix and
 * component_order_less both walk a path with next_component, so they split it at the same places.
 */
#include "memory/engine/archival/detail/planned_move.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/files/list_directory.hpp"
#include "platform/text/utf8.hpp"

namespace tovra::memory::engine::archival::detail {
namespace {

constexpr std::string_view kMemoryFolder = ".ai";
constexpr std::string_view kArchiveFolder = ".ai/_archive";

// The part of a "/"-joined path below ".ai", or nothing when it does not lie below it.
std::optional<std::string_view> below_memory_folder(std::string_view path) {
    // The + 1 demands at least one character after the slash, so ".ai/" gives nothing and ".ai/a"
    // gives "a"; the slash test turns away ".aix/a".
    if (path.size() <= kMemoryFolder.size() + 1 || !path.starts_with(kMemoryFolder) ||
        path[kMemoryFolder.size()] != '/') {
        return std::nullopt;
    }
    return path.substr(kMemoryFolder.size() + 1);
}

// The next component of `path` from `position` on, which then moves past it.
std::string_view next_component(std::string_view path, std::size_t& position) {
    // After the last component the position becomes size + 1, which ends the callers' loops; a
    // call from there would make substr throw.
    const std::size_t end = std::min(path.find('/', position), path.size());
    const std::string_view component = path.substr(position, end - position);
    position = end + 1;
    return component;
}

}  // namespace

Result<PlannedMove> document_move(const std::string& repository_root,
                                  const source::DiscoveredDocument& document) {
    std::string_view source = document.repository_relative_path;
    const bool bundle = document.artifact_kind == source::ArtifactKind::skill;
    if (bundle) {
        const std::size_t slash = source.rfind('/');
        if (slash == std::string_view::npos || slash == 0) {
            return failure(MemoryIndexError::archive("skill document has no bundle root"));
        }
        source = source.substr(0, slash);
    }
    const auto remainder = below_memory_folder(source);
    if (!remainder) {
        return failure(MemoryIndexError::archive(bundle
                                                     ? "skill path is outside the memory root"
                                                     : "document path is outside the memory root"));
    }
    const std::string destination = std::string(kArchiveFolder) + "/" + std::string(*remainder);
    PlannedMove move;
    move.source_text = to_posix(source);
    move.destination_text = to_posix(destination);
    // Joined from the raw bytes, not from the texts above, since a name that is not valid UTF-8
    // would otherwise point to a different file.
    move.source_path = platform::files::join_path(repository_root, source);
    move.destination_path = platform::files::join_path(repository_root, destination);
    move.bundle = bundle;
    return move;
}

std::string to_posix(std::string_view relative_path) {
    std::string text;
    text.reserve(relative_path.size());
    std::size_t position = 0;
    while (position <= relative_path.size()) {
        const std::string_view component = next_component(relative_path, position);
        if (component.empty()) {
            continue;
        }
        if (!text.empty()) {
            text.push_back('/');
        }
        text += platform::text::lossy_utf8(component);
    }
    return text;
}

bool component_order_less(std::string_view left, std::string_view right) noexcept {
    std::size_t left_position = 0;
    std::size_t right_position = 0;
    while (left_position <= left.size() && right_position <= right.size()) {
        const std::string_view a = next_component(left, left_position);
        const std::string_view b = next_component(right, right_position);
        // By components "a/b" comes before "a-b", as "a" is a prefix of "a-b"; comparing the whole
        // strings would reverse them, "-" being below "/".
        if (const int order = a.compare(b); order != 0) {
            return order < 0;
        }
    }
    // Equal so far, so the path with components left is the longer: "a" against "a/b" gives true,
    // and equal paths give false.
    return left_position <= left.size() ? false : right_position <= right.size();
}

}  // namespace tovra::memory::engine::archival::detail
