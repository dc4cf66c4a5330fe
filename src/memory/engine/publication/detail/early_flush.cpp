#include "memory/engine/publication/detail/early_flush.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace tovra::memory::engine::publication::detail {

EarlyFlush::EarlyFlush(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

EarlyFlush::~EarlyFlush() {
    if (running_.valid()) {
        running_.wait();
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void EarlyFlush::request() {
    if (fd_ < 0) {
        return;
    }
    if (running_.valid()) {
        if (running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        take_running();
    }
    const int fd = fd_;
    try {
        running_ =
            std::async(std::launch::async, [fd] { return ::fdatasync(fd) == 0 ? 0 : errno; });
    } catch (const std::system_error&) {
        // No thread to spare: the flush before publication does all the writing.
    }
}

void EarlyFlush::start_writing() noexcept {
    if (fd_ >= 0) {
        // Its failures are not reported: the pages it could not write stay to be written, and
        // the flush before publication writes them or fails.
        static_cast<void>(::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE));
    }
}

int EarlyFlush::finish() {
    if (running_.valid()) {
        take_running();
    }
    return failure_;
}

void EarlyFlush::take_running() {
    const int result = running_.get();
    if (failure_ == 0) {
        failure_ = result;
    }
}

}  // namespace tovra::memory::engine::publication::detail
