#pragma once

#include "memory/source/models.hpp"

namespace tovra::memory::engine::publication::detail {

// Puts a discovery result into the order the build relies on, whatever order it came in:
// documents and skill files by the bytes of their repository-relative paths, diagnostics by path
// and then kind. The sorts are stable.
void prepare_discovery(source::DiscoveryResult& discovery);

}  // namespace tovra::memory::engine::publication::detail
