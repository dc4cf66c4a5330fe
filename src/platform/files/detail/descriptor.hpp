/*
 * Gives an open file descriptor a single owner: a move or release() leaves -1 behind, and a
 * negative number means there is nothing to close.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace tovra::platform::files::detail {

// Owns a file descriptor and closes it on every path out.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            // Closes the descriptor held so far, which would otherwise leak; the self-check above
            // keeps a self-move from closing the one it should keep.
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The caller must close the returned descriptor from here on.
    int release() { return std::exchange(fd_, -1); }

  private:
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_ = -1;
};

}  // namespace tovra::platform::files::detail
