#include "memory/engine/archival/detail/moving.hpp"

#include <cerrno>
#include <string_view>
#include <utility>

namespace tovra::memory::engine::archival::detail {
namespace {

using platform::files::Directory;
using platform::files::EntryType;
using platform::files::SystemError;

constexpr std::string_view kCreateDirectory = "create archive directory";
constexpr std::string_view kMoveSource = "archive memory source";

// A "/"-joined relative path split into its folder and its last name.
struct Place {
    std::string_view folder;
    std::string name;
};

Place place_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        return Place{{}, std::string(path)};
    }
    return Place{path.substr(0, slash), std::string(path.substr(slash + 1))};
}

// The path of a move's destination folder, for messages.
std::string destination_folder(const PlannedMove& move) {
    const std::size_t slash = move.destination_path.rfind('/');
    return move.destination_path.substr(0, slash == std::string::npos ? 0 : slash);
}

int step(const StepHook& hook, MoveStep kind, std::size_t move) {
    return hook ? hook(kind, move) : 0;
}

// Whether the entry at the relative path exists, without following links on the way or at the
// end; the status when it does.
std::optional<platform::files::FileStatus> entry_status(const Directory& root,
                                                        std::string_view path) {
    const Place place = place_of(path);
    auto folder = root.open_directory_below(place.folder);
    if (!folder) {
        return std::nullopt;
    }
    auto status = folder.value().status(place.name);
    if (!status) {
        return std::nullopt;
    }
    return status.value();
}

// Why a rename failed: the error, and whether it came while making the destination's folders.
struct RenameFailure {
    bool creating = false;
    SystemError error;
    std::size_t made_folders = 0;  // made for the destination before the failure
};

// Called before making the folders (false) and before renaming (true); a non-zero error number
// fails that step.
using Strike = std::function<int(bool renaming)>;

// Renames the entry at relative path `from` to relative path `to`, first making the missing
// folders of `to`; returns how many folders it made.
platform::result::Result<std::size_t, RenameFailure> rename_below(const Directory& root,
                                                                  std::string_view from,
                                                                  std::string_view to,
                                                                  const Strike& strike) {
    std::size_t made = 0;
    const auto failed = [&made](bool creating, SystemError error) {
        return platform::result::failure(RenameFailure{creating, error, made});
    };
    const Place source = place_of(from);
    const Place destination = place_of(to);
    if (const int error = strike(false); error != 0) {
        return failed(true, SystemError{error});
    }
    auto target = root.open_directory_below(destination.folder, true, &made);
    if (!target) {
        return failed(true, target.error());
    }
    if (const int error = strike(true); error != 0) {
        return failed(false, SystemError{error});
    }
    auto folder = root.open_directory_below(source.folder);
    if (!folder) {
        return failed(false, folder.error());
    }
    auto renamed =
        folder.value().rename_without_replacing(source.name, target.value(), destination.name);
    if (!renamed) {
        return failed(false, renamed.error());
    }
    return made;
}

// Removes the last `count` folders of the relative folder path, deepest first, as long as they
// are empty: what a move made for its destination. Whatever cannot be removed stays, harmless.
void remove_made_folders(const Directory& root, std::string_view folder, std::size_t count) {
    for (; count > 0; --count) {
        const Place place = place_of(folder);
        auto parent = root.open_directory_below(place.folder);
        if (!parent || !parent.value().remove_empty_directory(place.name)) {
            return;
        }
        folder = place.folder;
    }
}

}  // namespace

Result<void> check_moves(const Directory& root, std::span<const PlannedMove> moves) {
    for (const PlannedMove& move : moves) {
        const auto source = entry_status(root, move.source_text);
        const EntryType expected = move.bundle ? EntryType::directory : EntryType::regular;
        if (!source || source->type != expected) {
            return failure(
                MemoryIndexError::archive("source no longer exists: " + move.source_text));
        }
        if (entry_status(root, move.destination_text)) {
            return failure(MemoryIndexError::archive("archive destination already exists: " +
                                                     move.destination_text));
        }
    }
    return {};
}

Result<MadeFolders> make_moves(const Directory& root, std::span<const PlannedMove> moves,
                               const StepHook& hook) {
    MadeFolders made;
    made.reserve(moves.size());
    for (std::size_t index = 0; index < moves.size(); ++index) {
        const PlannedMove& move = moves[index];
        auto renamed =
            rename_below(root, move.source_text, move.destination_text, [&](bool renaming) {
                return step(hook, renaming ? MoveStep::rename : MoveStep::create_directory, index);
            });
        if (renamed) {
            made.push_back(renamed.value());
            continue;
        }
        const RenameFailure& failed = renamed.error();
        remove_made_folders(root, place_of(move.destination_text).folder, failed.made_folders);
        if (auto undone = rollback_moves(root, moves, made, hook)) {
            return failure(MemoryIndexError::archive("move " + move.source_text +
                                                     " failed: " + failed.error.text() +
                                                     "; rollback also failed: " + *undone));
        }
        if (failed.creating) {
            return failure(MemoryIndexError::io(kCreateDirectory, destination_folder(move),
                                                failed.error.code));
        }
        return failure(MemoryIndexError::io(kMoveSource, move.source_path, failed.error.code));
    }
    return made;
}

std::optional<std::string> rollback_moves(const Directory& root, std::span<const PlannedMove> moves,
                                          const MadeFolders& made, const StepHook& hook) {
    for (std::size_t index = made.size(); index > 0;) {
        --index;
        const PlannedMove& move = moves[index];
        auto renamed = rename_below(
            root, move.destination_text, move.source_text,
            [&](bool renaming) { return renaming ? 0 : step(hook, MoveStep::undo, index); });
        if (!renamed) {
            return renamed.error().error.text();
        }
        remove_made_folders(root, place_of(move.destination_text).folder, made[index]);
    }
    return std::nullopt;
}

}  // namespace tovra::memory::engine::archival::detail
