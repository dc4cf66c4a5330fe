#pragma once

#include <future>
#include <string>

namespace tovra::memory::engine::publication::detail {

// Flushes the file being built to the disk on a thread of its own while the build goes on, so
// that the flush before publication finds almost nothing left to write. At most one flush runs at
// a time: a request made while one runs is left to the next request, or to that last flush.
//
// A failed flush is kept and must end the build: once seen here, the kernel would not report the
// same write failure again to the flush before publication.
class EarlyFlush {
  public:
    // Opens the file at `path`; when that fails, or the path is no regular file, requests do
    // nothing.
    explicit EarlyFlush(const std::string& path);
    EarlyFlush(const EarlyFlush&) = delete;
    EarlyFlush& operator=(const EarlyFlush&) = delete;
    ~EarlyFlush();  // waits for a running flush

    // Starts a flush of everything written so far, unless one is still running.
    void request();
    // Starts the writing of everything written so far to the disk and returns without waiting
    // for it (nor for the file's metadata): the flush that follows has that much less to write.
    void start_writing() noexcept;
    // Waits for a running flush; the error number of the first failed flush, 0 when none failed.
    int finish();

  private:
    void take_running();

    int fd_ = -1;
    std::future<int> running_;
    int failure_ = 0;
};

}  // namespace tovra::memory::engine::publication::detail
