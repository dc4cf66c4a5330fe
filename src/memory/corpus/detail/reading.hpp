#pragma once

#include <optional>
#include <string>

#include "memory/source/models.hpp"

namespace tovra::memory::corpus::detail {

// The bytes of a discovered document, read again the way discovery read them: from the
// repository root down through the folders of its repository-relative path, following no link
// on the way, and only when it is (still) a regular file; a FIFO or device is never waited on.
// Nothing when it cannot be read.
std::optional<std::string> read_discovered_document(const source::DiscoveredDocument& document);

}  // namespace tovra::memory::corpus::detail
