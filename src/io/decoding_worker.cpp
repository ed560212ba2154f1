#include "io/decoding_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "io/decode_warnings.h"
#include "io/file_descriptor.h"
#include "io/system_reason.h"
#include "io/worker_protocol.h"

extern char** environ;

namespace kamiro {

namespace {

using Clock = std::chrono::steady_clock;

const char* const kWorkerName = "kamiro-decoder";

using Fd = FileDescriptor;

[[noreturn]] void systemFailure(const char* what) {
    throw DecodeError(std::string("the decoder cannot be started (") + what + ": " +
                      systemReason(errno) + ")");
}

// Above the descriptors the worker is given, so that moving one into place never meets another.
Fd lifted(int fd, const char* what) {
    if (fd < 0) {
        systemFailure(what);
    }
    Fd original(fd);
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, workerfd::kGoOn + 1);
    if (high < 0) {
        systemFailure(what);
    }
    return Fd(high);
}

// The worker program: beside the running program (the build tree), or in the installed layout's
// libexec folder.
std::string workerPath() {
    std::array<char, 4096> self{};
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) {
        systemFailure("the running program cannot be found");
    }
    std::string dir(self.data(), static_cast<std::size_t>(n));
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& candidate :
         {dir + kWorkerName, dir + "../libexec/kamiro/" + kWorkerName}) {
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw DecodeError(std::string("the decoder ") + kWorkerName + " is not installed");
}

// The file's bytes in a sealed memory file: the worker can read them and change nothing.
Fd fileForWorker(Bytes file) {
    Fd fd =
        lifted(::memfd_create("kamiro-picture", MFD_CLOEXEC | MFD_ALLOW_SEALING), "memory file");
    std::size_t done = 0;
    while (done < file.size()) {
        const ssize_t n = ::write(fd.get(), file.data() + done, file.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            systemFailure("memory file");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
            0 ||
        ::lseek(fd.get(), 0, SEEK_SET) != 0) {
        systemFailure("memory file");
    }
    return fd;
}

struct Channels {
    Fd file, pixels;
    Fd errorsRead, errorsWrite;
    Fd reportRead, reportWrite;
    Fd goOnParent, goOnChild;
};

// The file the planner opened, for a header request: the worker only maps it.
Fd fileForHeaderRequest(int fd) {
    return lifted(::fcntl(fd, F_DUPFD_CLOEXEC, 0), "file");
}

Channels openChannels(Fd file) {
    Channels c;
    c.file = std::move(file);
    c.pixels = lifted(::memfd_create("kamiro-pixels", MFD_CLOEXEC), "memory file");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        systemFailure("pipe");
    }
    c.errorsRead = lifted(ends[0], "pipe");
    c.errorsWrite = lifted(ends[1], "pipe");
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        systemFailure("pipe");
    }
    c.reportRead = lifted(ends[0], "pipe");
    c.reportWrite = lifted(ends[1], "pipe");
    // A socket, so that telling a worker that died meanwhile raises no SIGPIPE here.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        systemFailure("socket pair");
    }
    c.goOnParent = lifted(ends[0], "socket pair");
    c.goOnChild = lifted(ends[1], "socket pair");
    return c;
}

class SpawnActions {
  public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    void place(const Fd& fd, int target) {
        ::posix_spawn_file_actions_adddup2(&actions_, fd.get(), target);
    }
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

class SpawnAttributes {
  public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        // The worker starts with every signal at its default and none blocked, whatever the
        // program that starts it does with them.
        sigset_t all;
        sigfillset(&all);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &all);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

// A started worker; one that is still running when this goes is killed and reaped.
class Worker {
  public:
    Worker(const std::string& path, const char* request, Channels& c) {
        SpawnActions actions;
        actions.place(c.file, workerfd::kFile);
        actions.place(c.pixels, workerfd::kPixels);
        actions.place(c.errorsWrite, workerfd::kErrors);
        actions.place(c.reportWrite, workerfd::kReport);
        actions.place(c.goOnChild, workerfd::kGoOn);
        SpawnAttributes attributes;
        std::string program = path;
        std::string mode = request;
        char* argv[] = {program.data(), mode.data(), nullptr};
        const int failed =
            ::posix_spawn(&pid_, path.c_str(), actions.get(), attributes.get(), argv, environ);
        if (failed != 0) {
            errno = failed;
            systemFailure("spawn");
        }
        process_ = Fd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));
        if (process_.get() < 0) {
            kill();
            systemFailure("pidfd");
        }
    }
    ~Worker() {
        if (!reaped_) {
            kill();
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    pid_t pid() const { return pid_; }
    int exitFd() const { return process_.get(); }

    void kill() {
        ::kill(pid_, SIGKILL);
        reap();
    }
    void reap() {
        if (reaped_) {
            return;
        }
        while (::wait4(pid_, &status_, 0, &usage_) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    int status() const { return status_; }
    double cpuSeconds() const {
        const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
    }

  private:
    pid_t pid_ = -1;
    Fd process_;
    bool reaped_ = false;
    int status_ = 0;
    rusage usage_{};
};

double secondsFor(const WorkerTime& time, std::uint64_t pixels) {
    return time.seconds + time.secondsPerMegapixel * static_cast<double>(pixels) / 1e6;
}

Clock::time_point after(Clock::time_point start, double seconds) {
    return start +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Lowers a limit of the worker, never raising one it was started with.
void limit(pid_t pid, int resource, std::uint64_t soft, std::uint64_t hard) {
    const auto which = static_cast<__rlimit_resource>(resource);
    rlimit value{};
    if (::prlimit(pid, which, nullptr, &value) != 0) {
        return;
    }
    value.rlim_cur = std::min<rlim_t>(value.rlim_max, soft);
    value.rlim_max = std::min<rlim_t>(value.rlim_max, hard);
    ::prlimit(pid, which, &value, nullptr);
}

// The declared size sets the worker's memory and processor time; returns the processor time.
double boundByDeclaredSize(const Worker& worker, const WorkerRecord& size, const WorkerTime& time) {
    const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
    if (!kWorkerSanitized) {
        const std::uint64_t held = heldAddressSpace(worker.pid());
        const std::uint64_t bytes = held + kWorkerBytesPerPixel * pixels + kWorkerFixedBytes;
        limit(worker.pid(), RLIMIT_AS, bytes, bytes);
    }
    const std::uint64_t fileBytes = workerFileBytes(size.width, size.height);
    limit(worker.pid(), RLIMIT_FSIZE, fileBytes, fileBytes);
    // The worker started with a processor-time limit for its headers, below a hard one for the
    // largest picture: the soft one rises to the picture's and the hard one comes down to it.
    const double seconds = secondsFor(time, pixels);
    const auto cpu = static_cast<std::uint64_t>(std::ceil(seconds));
    limit(worker.pid(), RLIMIT_CPU, cpu, cpu + 1);
    return seconds;
}

// What the reader asks of the worker: a decoded picture, or the size a header states.
enum class Request { kDecode, kHeader };

// What the reader learns from one worker's run.
struct Outcome {
    std::optional<WorkerRecord> answer;  // the last record (picture, size, refusal, lack of memory)
    std::vector<std::string> warnings;   // told before a picture
    bool timedOut = false;
    bool brokenAnswer = false;
    double cpuLimit = 0;
};

// Whether an honest worker gives this answer to this request.
bool answers(Request request, WorkerRecordKind kind) {
    switch (kind) {
        case WorkerRecordKind::kPicture:
        case WorkerRecordKind::kOutOfMemory:
            return request == Request::kDecode;
        case WorkerRecordKind::kHeaderSize:
            return request == Request::kHeader;
        case WorkerRecordKind::kRefused:
            return true;
        case WorkerRecordKind::kSize:
        case WorkerRecordKind::kWarning:
            break;
    }
    return false;
}

// A running worker as the reader follows it.
struct Following {
    Request request;
    Clock::time_point started;
    Clock::time_point deadline;
    bool sizeSeen = false;
};

// Drains a pipe without blocking; false at its end.
bool drain(int fd, WorkerReport* report) {
    std::array<std::uint8_t, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            if (report != nullptr) {
                report->append(std::span(buffer.data(), static_cast<std::size_t>(n)));
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void nonBlocking(const Fd& fd) {
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

// Takes the records that are whole; tells the worker to go on after its size.
void takeRecords(WorkerReport& report, Worker& worker, Channels& c, const WorkerTime& time,
                 Outcome& outcome, Following& following) {
    while (std::optional<WorkerRecord> record = report.next()) {
        if (outcome.answer) {
            throw WorkerProtocolError("the decoder went on after its answer");
        }
        if (record->kind == WorkerRecordKind::kWarning) {
            if (following.request != Request::kDecode ||
                outcome.warnings.size() >= kMaxDecodeWarnings) {
                throw WorkerProtocolError("the decoder warned out of turn");
            }
            outcome.warnings.push_back(std::move(record->reason));
            continue;
        }
        if (record->kind != WorkerRecordKind::kSize) {
            if (!answers(following.request, record->kind)) {
                throw WorkerProtocolError("the decoder answered another question");
            }
            outcome.answer = std::move(record);
            continue;
        }
        if (following.request != Request::kDecode || following.sizeSeen) {
            throw WorkerProtocolError("the decoder gave a size out of turn");
        }
        following.sizeSeen = true;
        outcome.cpuLimit = boundByDeclaredSize(worker, *record, time);
        following.deadline = after(following.started, outcome.cpuLimit);
        const char go = 1;
        ::send(c.goOnParent.get(), &go, 1, MSG_NOSIGNAL);
    }
}

// Follows the worker until it exits or runs out of time: the time of a picture of no pixels
// until it declares a size, then that of its size, counted from its start.
Outcome follow(Worker& worker, Channels& c, const WorkerTime& time, Request request,
               Clock::time_point started) {
    Outcome outcome;
    outcome.cpuLimit = time.headerSeconds;
    WorkerReport report;
    Following following{request, started, after(started, time.seconds)};
    nonBlocking(c.reportRead);
    nonBlocking(c.errorsRead);
    bool reportOpen = true;
    bool errorsOpen = true;
    try {
        for (;;) {
            std::array<pollfd, 3> fds{{{worker.exitFd(), POLLIN, 0},
                                       {reportOpen ? c.reportRead.get() : -1, POLLIN, 0},
                                       {errorsOpen ? c.errorsRead.get() : -1, POLLIN, 0}}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                following.deadline - Clock::now());
            if (left.count() <= 0) {
                outcome.timedOut = true;
                worker.kill();
                return outcome;
            }
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1);
            if (ready < 0 && errno != EINTR) {
                systemFailure("poll");
            }
            const bool exited = fds[0].revents != 0;
            // Library messages on the worker's standard error are read and dropped: a failure
            // is told in one line of ours.
            if (errorsOpen && (fds[2].revents != 0 || exited)) {
                errorsOpen = drain(c.errorsRead.get(), nullptr);
            }
            if (reportOpen && (fds[1].revents != 0 || exited)) {
                reportOpen = drain(c.reportRead.get(), &report);
                takeRecords(report, worker, c, time, outcome, following);
            }
            if (exited) {
                worker.reap();
                if (report.hasPartialRecord()) {
                    throw WorkerProtocolError("the decoder's last record is cut");
                }
                return outcome;
            }
        }
    } catch (const WorkerProtocolError&) {
        worker.kill();
        outcome.answer.reset();
        outcome.brokenAnswer = true;
        return outcome;
    }
}

[[noreturn]] void stopped(const char* why) {
    throw DecodeError(std::string("the decoder stopped (") + why + ")");
}

// Starts a worker on the channels, into worker, and follows it to its end.
Outcome run(const std::string& program, Request request, Channels& channels, const WorkerTime& time,
            std::optional<Worker>& worker) {
    const Clock::time_point started = Clock::now();
    worker.emplace(program, request == Request::kDecode ? "--decode" : "--header", channels);
    // The worker's ends are its own now; the report pipe ends when the worker does.
    channels.file.reset();
    channels.errorsWrite.reset();
    channels.reportWrite.reset();
    channels.goOnChild.reset();
    return follow(*worker, channels, time, request, started);
}

}  // namespace

Bitmap decodeInWorker(Bytes file) {
    return decodeInWorker(file, workerPath(), WorkerTime{});
}

Bitmap decodeInWorker(Bytes file, const std::string& program, const WorkerTime& time) {
    Channels channels = openChannels(fileForWorker(file));
    std::optional<Worker> running;
    const Outcome outcome = run(program, Request::kDecode, channels, time, running);
    const Worker& worker = *running;
    if (outcome.timedOut) {
        stopped("time limit");
    }
    if (outcome.brokenAnswer) {
        stopped("broken answer");
    }
    const int status = worker.status();
    if (outcome.answer) {
        switch (outcome.answer->kind) {
            case WorkerRecordKind::kRefused:
                throw DecodeError(outcome.answer->reason);
            case WorkerRecordKind::kOutOfMemory:
                throw DecodeError("the picture needs more memory than it declares");
            default:
                break;
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            try {
                Bitmap picture = readWorkerPicture(channels.pixels.get(), outcome.answer->width,
                                                   outcome.answer->height);
                for (const std::string& text : outcome.warnings) {
                    warnWhileDecoding(text);
                }
                return picture;
            } catch (const WorkerProtocolError&) {
                stopped("broken answer");
            }
        }
    }
    // Killed at its processor-time limit: SIGXCPU at the soft limit (the system sends it for
    // nothing else), SIGKILL at the hard one. The time a process is charged lags the time its
    // limit counts, by seconds where much of it is the system's.
    if (WIFSIGNALED(status) &&
        (WTERMSIG(status) == SIGXCPU ||
         (WTERMSIG(status) == SIGKILL && worker.cpuSeconds() >= 0.9 * outcome.cpuLimit))) {
        stopped("time limit");
    }
    stopped("crash");
}

std::optional<PictureSize> headerSizeInWorker(int fd) {
    try {
        return headerSizeInWorker(fd, workerPath(), WorkerTime{});
    } catch (const DecodeError&) {  // no worker installed
        return std::nullopt;
    }
}

std::optional<PictureSize> headerSizeInWorker(int fd, const std::string& program,
                                              const WorkerTime& time) {
    try {
        Channels channels = openChannels(fileForHeaderRequest(fd));
        std::optional<Worker> running;
        const Outcome outcome = run(program, Request::kHeader, channels, time, running);
        if (outcome.timedOut || outcome.brokenAnswer || !outcome.answer ||
            outcome.answer->kind != WorkerRecordKind::kHeaderSize ||
            !WIFEXITED(running->status()) || WEXITSTATUS(running->status()) != 0) {
            return std::nullopt;
        }
        return statedHeaderSize(*outcome.answer);
    } catch (const DecodeError&) {  // the worker could not be started
        return std::nullopt;
    }
}

}  // namespace kamiro
