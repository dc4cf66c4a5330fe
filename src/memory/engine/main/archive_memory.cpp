/*
 * Hands the archive request unchanged to the archival code and returns its result or error.
 */
#include "memory/engine/main/archive_memory.hpp"

#include "memory/engine/detail/archival/archiving.hpp"

namespace tovra::memory::engine::main {

Result<MemoryArchiveResult> archive_memory(const MemoryArchiveRequest& request) {
    return detail::archival::archive(request);
}

}  // namespace tovra::memory::engine::main
