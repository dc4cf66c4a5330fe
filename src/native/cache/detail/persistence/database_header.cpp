#include "native/cache/detail/persistence/database_header.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tovra::native::cache::detail::persistence {
namespace {

constexpr std::size_t kHeaderBytes = 100;
constexpr std::size_t kLogHeaderBytes = 32;
constexpr char kMagic[] = "SQLite format 3";  // with its NUL: the first 16 bytes

using Header = std::array<unsigned char, kHeaderBytes>;

std::uint32_t big_endian(const Header& header, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | header[at + i];
    }
    return value;
}

// The page size the header records (its two bytes hold 1 for 65536), or 0 when it is invalid.
std::uint32_t page_size(const Header& header) {
    const std::uint32_t recorded = big_endian(header, 16, 2);
    const std::uint32_t size = recorded == 1 ? 65536 : recorded;
    const bool power_of_two = size != 0 && (size & (size - 1)) == 0;
    return power_of_two && size >= 512 ? size : 0;
}

// The database size the header records, in pages; 0 when the header does not vouch for it (the
// size is only valid while the change counter equals the version-valid-for number).
std::uint32_t recorded_pages(const Header& header) {
    return big_endian(header, 24, 4) == big_endian(header, 92, 4) ? big_endian(header, 28, 4) : 0;
}

bool log_has_frames(const std::string& path) {
    struct stat status {};
    const std::string log = path + "-wal";
    return lstat(log.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::size_t>(status.st_size) > kLogHeaderBytes;
}

class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path)
        : fd_(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {}
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

bool database_file_is_whole(const std::string& path) {
    const ReadOnlyFile file(path);
    if (file.fd() < 0) {
        return errno == ENOENT;
    }
    struct stat status {};
    if (fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size == 0) {
        return true;  // an empty database, which SQLite starts afresh
    }
    Header header{};
    if (size < kHeaderBytes ||
        pread(file.fd(), header.data(), kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes) ||
        std::memcmp(header.data(), kMagic, sizeof kMagic) != 0 || page_size(header) == 0) {
        return false;
    }
    const std::uint64_t recorded_bytes = std::uint64_t{recorded_pages(header)} * page_size(header);
    return recorded_bytes <= size || log_has_frames(path);
}

}  // namespace tovra::native::cache::detail::persistence
