#pragma once

#include <sys/stat.h>

#include "platform/files/models.hpp"

namespace tovra::platform::files::detail {

// The entry type and status fields of what stat/lstat/fstat reported.
EntryType type_of(mode_t mode);
FileStatus status_of(const struct stat& status);

}  // namespace tovra::platform::files::detail
