/*
 * Answers two questions about a path by asking the operating system: its canonical form and its
 * status. Both functions screen the string first, then make one system call and turn its outcome
 * into a value or a failure.
 */
#include "platform/files/path_status.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/files/detail/status.hpp"

namespace tovra::platform::files {
namespace {

// The system calls below take C strings, which end at the first NUL: "a\0b" would silently be
// looked up as "a".
bool holds_nul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

}  // namespace

std::optional<std::string> canonical_path(const std::string& path) {
    if (path.empty() || holds_nul(path)) {
        return std::nullopt;
    }
    // Given a null buffer, realpath allocates the result with malloc, so it has to be released
    // with free, on every way out.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
        return std::nullopt;
    }
    return std::string(resolved.get());
}

result::Result<FileStatus, SystemError> path_status(const std::string& path, Links links) {
    if (path.empty() || holds_nul(path)) {
        return result::failure(SystemError{path.empty() ? ENOENT : EINVAL});
    }
    struct stat status {};
    const int outcome =
        links == Links::follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status);
    if (outcome != 0) {
        return result::failure(last_system_error());
    }
    return detail::status_of(status);
}

}  // namespace tovra::platform::files
