#pragma once

#include <string>
#include <string_view>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/database_folder.hpp"

namespace tovra::memory::engine::publication::detail {

// The step that publication's errors name.
inline constexpr std::string_view kPublish = "publish memory index";

// What stands at the database path, and whether publication may replace it. Publication replaces
// only what it owns: nothing, an empty regular file, a memory index of any version (told by its
// own metadata), or an SQLite file too damaged to hold a readable table. Anything else (another
// regular file, an SQLite database of someone else's, a folder, a FIFO, a socket, a device, a
// symbolic link) is someone else's.
struct PublicationTarget {
    enum class Kind { absent, owned, foreign };

    Kind kind = Kind::absent;
    FileIdentity identity;  // of an owned file
    std::string refusal;    // why a foreign entry is not replaced
};

// Looks at the entry `name` of the folder itself (a symbolic link is not followed) and, for a
// regular file, at its content, without writing or locking anything. A failure to look is an
// `Io` error of publishing `database_path`.
Result<PublicationTarget> inspect_target(const DatabaseFolder& folder, const std::string& name,
                                         const std::string& database_path);

}  // namespace tovra::memory::engine::publication::detail
