/*
 * Ties a descriptor to one owning object: a move hands the number over and leaves -1 behind, so
 * two owners don't close it twice.
 */
#pragma once
// An open file descriptor, closed when it goes.

#include <unistd.h>

#include <utility>

namespace kamiro {

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // Without this test, moving an object onto itself would close its descriptor and leave it
        // empty.
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The number is only lent; this object still closes it.
    int get() const { return fd_; }
    void reset() {
        // 0 is a valid descriptor; the -1 of a failed open is skipped.
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

}  // namespace kamiro
