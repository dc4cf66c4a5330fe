#pragma once

#include <string>
#include <string_view>

namespace tovra::native::batch {

// Why the include and exclude patterns cannot select files.
struct SelectionError {
    std::string message;
};

// An include pattern, as the caller wrote it, that no discovered file matches.
SelectionError unmatched_include(std::string_view pattern);

// Files were discovered, but the exclusions removed every one the includes kept.
SelectionError nothing_selected();

}  // namespace tovra::native::batch
