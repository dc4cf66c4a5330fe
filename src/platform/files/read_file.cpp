/*
 * Reads regular files by path, whole or in pieces. Both public functions go through open_regular,
 * which opens the file and checks its type, and then hand the open descriptor with the reported
 * size to the shared reading helpers.
 */
#include "platform/files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "platform/files/detail/descriptor.hpp"
#include "platform/files/detail/reading.hpp"

namespace tovra::platform::files {

namespace {

// The open regular file at `path` and the size fstat reported; nothing when it cannot be opened
// or is not a regular file.
std::optional<std::pair<detail::Descriptor, off_t>> open_regular(const std::string& path,
                                                                 Links links) {
    // c_str() would end at the NUL and open a different, shorter path.
    if (path.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    int flags = detail::kReadFlags;
    if (links == Links::refuse) {
        flags |= O_NOFOLLOW;
    }
    detail::Descriptor file(::open(path.c_str(), flags));
    if (!file.valid()) {
        return std::nullopt;
    }
    struct stat status {};
    // The type is checked on the open descriptor, not on the path, so the file checked is the very
    // one read even if the path is replaced meanwhile.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return std::pair(std::move(file), status.st_size);
}

}  // namespace

std::optional<std::string> read_regular_file(const std::string& path, Links links) {
    const auto file = open_regular(path, links);
    if (!file) {
        return std::nullopt;
    }
    auto content = detail::read_to_end(file->first.get(), file->second);
    if (!content) {
        return std::nullopt;
    }
    return std::move(content).value();
}

bool read_regular_file_in_pieces(const std::string& path, Links links,
                                 const std::function<void(std::string_view)>& consume) {
    const auto file = open_regular(path, links);
    // The helper's result tests true when reading failed, hence the negation; `file` is tested
    // first because it is dereferenced next.
    return file && !detail::read_in_pieces(file->first.get(), file->second, consume);
}

}  // namespace tovra::platform::files
