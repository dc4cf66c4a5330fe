#pragma once

#include <string>

#include "memory/engine/errors.hpp"
#include "memory/engine/publication/detail/database_folder.hpp"

namespace tovra::memory::engine::publication::detail {

// Puts the complete temporary file `temporary` of the folder at the name `name`, when what stands
// there is publication's to replace (inspect_target judges it right before), and fails with an
// `Io` error of publishing `database_path` otherwise, leaving the entry as it was. `displaced`
// tells that the temporary name holds what stood at the name after a failure (the cleanup must
// then leave it alone); it never happens unless a swap could not be undone.
Result<void> put_in_place(const DatabaseFolder& folder, const std::string& temporary,
                          const std::string& name, const std::string& database_path,
                          bool& displaced);

// Replaces the file at the name, judged owned with the identity `owned`, by the temporary file.
// The two entries are swapped in one step, and the entry swapped out must be the very file that
// was judged: anything that took its place meanwhile is swapped back, untouched, and refused. The
// replaced file is then removed. On a file system without that swap, the name is renamed over
// right after a last look at its identity.
Result<void> replace_owned(const DatabaseFolder& folder, const std::string& temporary,
                           const std::string& name, FileIdentity owned,
                           const std::string& database_path, bool& displaced);

}  // namespace tovra::memory::engine::publication::detail
