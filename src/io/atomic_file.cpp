#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "io/file_names.h"
#include "io/system_reason.h"
#include "platform/errors.h"

namespace kamiro {

namespace {

constexpr int kCreateAttempts = 64;
constexpr std::size_t kBufferSize = 1 << 16;
// "." before the name, "." + up to six digits + ".tmp" after it.
constexpr std::size_t kTempNameExtra = 12;

[[noreturn]] void failCreate(const std::string& target, int error) {
    throw EFCreateError(EFCreateError::forFile(target).what() + std::string(": ") +
                        systemReason(error));
}

std::string folderOf(const std::string& target) {
    const std::string folder = folderPart(target);
    return folder.empty() ? std::string(".") : folder;
}

// The start of every temporary name in the target's folder: "." and the target's name, cut so
// that the whole name fits the folder's file-name limit.
std::string tempPrefix(const std::string& target) {
    const std::string folder = folderPart(target);
    const long limit = ::pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
    const std::size_t nameMax = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    std::string name = fileNamePart(target);
    if (name.size() + kTempNameExtra > nameMax) {
        name.resize(nameMax > kTempNameExtra ? nameMax - kTempNameExtra : 0);
    }
    return (folder.empty()  ? std::string{}
            : folder == "/" ? folder
                            : folder + "/") +
           "." + name + ".";
}

// The temporary file: closed, and removed if it has a name, on destruction unless it has been
// put in place. Where the file system offers unnamed files, it has no name until it is complete,
// so a process killed while writing leaves nothing behind.
class TempFile {
  public:
    TempFile(const std::string& target, TempKind kind)
        : target_(target), prefix_(tempPrefix(target)) {
        if (kind == TempKind::Unnamed) {
            // 0666 lets the umask decide, as for a new file.
            fd_ = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        }
        if (fd_ < 0) {
            // O_EXCL: never write through someone else's file.
            createNamed([this](const std::string& name) {
                fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                return fd_ >= 0;
            });
        }
    }
    ~TempFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!committed_ && !name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    [[noreturn]] void failWrite(int error) const { failCreate(target_, error); }

    // A replaced file keeps its permission bits, and its owner and group where the system lets
    // us give them (a change of owner clears set-id bits, so it comes first).
    void takeOverReplacedFileAccess() {
        struct stat st {};
        if (::stat(target_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            return;
        }
        [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
        if (::fchmod(fd_, st.st_mode & 0777) != 0) {
            failWrite(errno);
        }
    }

    void commit() {
        if (::fsync(fd_) != 0) {
            failWrite(errno);
        }
        if (name_.empty()) {
            linkIntoFolder();
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            failWrite(errno);
        }
        if (::rename(name_.c_str(), target_.c_str()) != 0) {
            failWrite(errno);
        }
        committed_ = true;
    }

  private:
    // Gives the complete unnamed file a temporary name, for the rename over the target (a link
    // cannot replace an existing file).
    void linkIntoFolder() {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        createNamed([&](const std::string& name) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                return true;
            }
            // Without /proc, through the descriptor itself (which needs more privilege).
            return errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
        });
    }

    // Gives the file a fresh name by create(name), which returns false with errno on failure.
    template <typename Create>
    void createNamed(Create create) {
        std::random_device seed;
        std::mt19937 random(seed());
        for (int i = 0; i < kCreateAttempts; ++i) {
            const std::string name = prefix_ + std::to_string(random() % 1000000) + ".tmp";
            if (create(name)) {
                name_ = name;
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        failCreate(target_, errno);
    }

    std::string target_;
    std::string prefix_;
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

void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce,
                         TempKind kind) {
    TempFile file(path, kind);
    file.takeOverReplacedFileAccess();
    FileSink sink(file);
    produce(sink);
    sink.flush();
    file.commit();
}

void writeFileAtomically(const std::string& path, const std::function<void(ByteSink&)>& produce) {
    writeFileAtomically(path, produce, TempKind::Unnamed);
}

}  // namespace kamiro
