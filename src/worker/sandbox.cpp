#include "worker/sandbox.h"

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <string>

#include "io/worker_protocol.h"
#include "platform/sanitizer.h"

namespace kamiro::worker {

namespace {

// Lowers a limit, never raising one the worker was started with (a privileged user could).
void setLimit(int resource, rlim_t soft, rlim_t hard) {
    const auto which = static_cast<__rlimit_resource>(resource);
    rlimit value{};
    if (::getrlimit(which, &value) != 0) {
        return;
    }
    value.rlim_cur = std::min(value.rlim_max, soft);
    value.rlim_max = std::min(value.rlim_max, hard);
    ::setrlimit(which, &value);
}

struct FilterRelease {
    void operator()(void* filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// One argument's test (libseccomp's own macros are C compound literals).
scmp_arg_cmp argument(unsigned index, scmp_compare op, scmp_datum_t a, scmp_datum_t b = 0) {
    scmp_arg_cmp compare{};
    compare.arg = index;
    compare.op = op;
    compare.datum_a = a;
    compare.datum_b = b;
    return compare;
}

bool allow(const Filter& filter, int call) {
    return seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0) == 0;
}

// Writing only to the pixels, standard error, the report and the one memory file of its own.
bool allowWrites(const Filter& filter) {
    for (int fd : {workerfd::kPixels, workerfd::kErrors, workerfd::kReport, workerfd::kScratch}) {
        if (seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(write), 1,
                             argument(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))) != 0 ||
            seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(writev), 1,
                             argument(0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd))) != 0) {
            return false;
        }
    }
    return seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(pwrite64), 1,
                            argument(0, SCMP_CMP_EQ, workerfd::kPixels)) == 0 &&
           seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(ftruncate), 1,
                            argument(0, SCMP_CMP_EQ, workerfd::kPixels)) == 0;
}

// Threads, not processes: clone only with CLONE_THREAD. clone3 hides its flags in memory the
// filter cannot read, so it is reported missing and the C library falls back to clone.
bool allowThreads(const Filter& filter) {
    return seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                            argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0 &&
           seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
}

// fstat as the C library makes it: newfstatat on the descriptor itself with an empty path.
bool allowFstat(const Filter& filter, bool anyPath) {
    if (anyPath) {
        return allow(filter, SCMP_SYS(newfstatat));
    }
    return seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                            argument(3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
}

bool allowReadingFiles(const Filter& filter) {
    const scmp_datum_t mask = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    return seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                            argument(2, SCMP_CMP_MASKED_EQ, mask, O_RDONLY)) == 0 &&
           allow(filter, SCMP_SYS(getdents64)) && allow(filter, SCMP_SYS(access)) &&
           allow(filter, SCMP_SYS(faccessat)) && allow(filter, SCMP_SYS(readlink));
}

}  // namespace

void limitResources(std::uint64_t headersBytes, bool readsFontFiles) {
    setLimit(RLIMIT_CORE, 0, 0);
    // The five descriptors of the worker's protocol and a memory file of its own; font files
    // need a few more, and so do the sanitizers' pipes.
    const rlim_t files = readsFontFiles || kSanitized ? 32 : workerfd::kScratch + 1;
    setLimit(RLIMIT_NOFILE, files, files);
    if (!kWorkerSanitized) {
        const rlim_t bytes = heldAddressSpace(0) + headersBytes;
        setLimit(RLIMIT_AS, bytes, bytes);
    }
    setLimit(RLIMIT_FSIZE, kWorkerMaxFileBytes, kWorkerMaxFileBytes);
    // The headers' time; the reader raises it to the declared picture's, within the hard limit
    // of the largest picture.
    setLimit(RLIMIT_CPU, static_cast<rlim_t>(std::ceil(kWorkerHeaderSeconds)),
             static_cast<rlim_t>(std::ceil(kWorkerMaxSeconds)) + 1);
}

// The sanitizers' runtime makes calls of its own (pipes to probe memory, /proc) that a list of
// what decoding needs would refuse: there, only opening files, sockets, programs and new
// processes are refused.
bool confineSanitized() {
    const Filter filter(seccomp_init(SCMP_ACT_ALLOW));
    bool ok = filter != nullptr;
    for (const int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(socket),
                           SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork)}) {
        ok = ok && seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
    }
    ok = ok && seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    ok = ok && seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
    return ok && seccomp_load(filter.get()) == 0;
}

bool confine(bool readsFontFiles) {
    if (kSanitized) {
        return readsFontFiles || confineSanitized();
    }
    const Filter filter(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
    if (!filter) {
        return false;
    }
    bool ok = allowWrites(filter) && allowThreads(filter) && allowFstat(filter, readsFontFiles);
    for (const int call : {SCMP_SYS(read),         SCMP_SYS(readv),
                           SCMP_SYS(pread64),      SCMP_SYS(lseek),
                           SCMP_SYS(fstat),        SCMP_SYS(close),
                           SCMP_SYS(mmap),         SCMP_SYS(munmap),
                           SCMP_SYS(mremap),       SCMP_SYS(mprotect),
                           SCMP_SYS(brk),          SCMP_SYS(madvise),
                           SCMP_SYS(futex),        SCMP_SYS(exit),
                           SCMP_SYS(exit_group),   SCMP_SYS(clock_gettime),
                           SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                           SCMP_SYS(nanosleep),    SCMP_SYS(clock_nanosleep),
                           SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask),
                           SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
                           SCMP_SYS(sched_yield),  SCMP_SYS(sched_getaffinity),
                           SCMP_SYS(getpid),       SCMP_SYS(gettid),
                           SCMP_SYS(getrandom),    SCMP_SYS(set_robust_list),
                           SCMP_SYS(rseq),         SCMP_SYS(tgkill),
                           SCMP_SYS(getrusage),    SCMP_SYS(sysinfo),
                           SCMP_SYS(memfd_create)}) {
        ok = ok && allow(filter, call);
    }
    if (readsFontFiles) {
        ok = ok && allowReadingFiles(filter);
    }
    return ok && seccomp_load(filter.get()) == 0;
}

}  // namespace kamiro::worker
