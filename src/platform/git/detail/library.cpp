#include "platform/git/detail/library.hpp"

#include <git2.h>

namespace tovra::platform::git::detail {

void ensure_library() {
    // A function-local static is initialised exactly once, even under concurrent first calls.
    [[maybe_unused]] static const int initialised = git_libgit2_init();
}

std::string last_error_text() {
    const git_error* error = git_error_last();
    if (error == nullptr || error->message == nullptr) {
        return "unknown Git library error";
    }
    return error->message;
}

}  // namespace tovra::platform::git::detail
