/*
 * Runs a program in a child process under chosen limits and returns its exit code and what it
 * wrote. The child redirects its standard streams and then becomes the program, while the parent
 * waits and reads the output from temporary files. Files, unlike pipes, need no reading while the
 * child runs, so long output cannot block it.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/files.h"

namespace kamiro::testing {

namespace {

// mkstemp writes the unique name into the array. The comma expression removes that file and yields
// the suffix.
std::string tempPath(const char* what) {
    char name[] = "/tmp/kamiro-child-XXXXXX";
    const int fd = ::mkstemp(name);
    ::close(fd);
    return std::string(name) + (::unlink(name), what);
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildOptions& options) {
    const std::string outPath = tempPath(".out");
    const std::string errPath = tempPath(".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!options.workingDir.empty() && ::chdir(options.workingDir.c_str()) != 0) {
            ::_exit(126);
        }
        // Opened after the chdir, so a relative stdinFile is looked up in workingDir.
        const int in = ::open(options.stdinFile.c_str(), O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A negative limit means none. The captured output files fall under this limit too.
        if (options.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);  // inherited: writes fail with EFBIG instead
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                               static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::alarm(options.timeoutSeconds);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // By convention argv[0] is the program itself, and execv needs a null pointer at the end.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildResult r;
    // A signal's number is added to 128, as shells do: a timeout ends the child by SIGALRM (14),
    // giving 142.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = fileContents(outPath);
    r.err = fileContents(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

}  // namespace kamiro::testing
