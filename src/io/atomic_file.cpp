#include "io/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "io/file_names.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr int kCreateAttempts = 64;
constexpr std::size_t kBufferSize = 1 << 16;

std::string systemReason(int error) {
    return std::system_category().message(error);
}

// The temporary file: closed and removed on destruction unless it has been put in place.
class TempFile {
  public:
    explicit TempFile(const std::string& target) : target_(target) {
        const std::string folder = folderPart(target);
        const std::string prefix = (folder.empty()  ? std::string{}
                                    : folder == "/" ? folder
                                                    : folder + "/") +
                                   "." + fileNamePart(target) + ".";
        std::random_device seed;
        std::mt19937 random(seed());
        for (int i = 0; i < kCreateAttempts && fd_ < 0; ++i) {
            name_ = prefix + std::to_string(random() % 1000000) + ".tmp";
            // O_EXCL: never write through someone else's file; 0666 lets the umask decide.
            fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        if (fd_ < 0) {
            throw EFCreateError::forFile(target_);
        }
    }
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_) {
            ::unlink(name_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    [[noreturn]] void failWrite(int error) const {
        throw EFCreateError(EFCreateError::forFile(target_).what() + std::string(": ") +
                            systemReason(error));
    }

    void commit() {
        if (::fsync(fd_) != 0) {
            failWrite(errno);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            failWrite(errno);
        }
        if (::rename(name_.c_str(), target_.c_str()) != 0) {
            throw EFCreateError::forFile(target_);
        }
        committed_ = true;
    }

  private:
    std::string target_;
    std::string name_;
    int fd_ = -1;
    bool committed_ = false;
};

class FileSink final : public ByteSink {
  public:
    explicit FileSink(const TempFile& file) : file_(file) { buffer_.reserve(kBufferSize); }

    void write(std::span<const std::uint8_t> bytes) override {
        if (buffer_.size() + bytes.size() > kBufferSize) {
            flush();
        }
        if (bytes.size() >= kBufferSize) {
            writeAll(bytes);
        } else {
            buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
        }
    }

    void flush() {
        writeAll(buffer_);
        buffer_.clear();
    }

  private:
    void writeAll(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(file_.fd(), bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                file_.failWrite(n < 0 ? errno : EIO);
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
    }

    const TempFile& file_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace

void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    TempFile file(path);
    FileSink sink(file);
    produce(sink);
    sink.flush();
    file.commit();
}

}  // namespace kamiro
