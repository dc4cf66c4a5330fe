#include "platform/files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files/detail/descriptor.hpp"
#include "platform/files/detail/reading.hpp"

namespace tovra::platform::files {

std::optional<std::string> read_regular_file(const std::string& path, Links links) {
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    int flags = detail::kReadFlags;
    if (links == Links::refuse) {
        flags |= O_NOFOLLOW;
    }
    const detail::Descriptor file(::open(path.c_str(), flags));
    if (!file.valid()) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    auto content = detail::read_to_end(file.get(), status.st_size);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value();
}

}  // namespace tovra::platform::files
