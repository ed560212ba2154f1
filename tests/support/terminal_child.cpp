/*
 * Forks a child onto a new pseudo-terminal, drains its output until reading fails, then reaps it
 * for the exit code.
 */
#include "support/terminal_child.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kamiro::testing {

ChildResult runOnTerminal(const std::string& program, const std::vector<std::string>& args) {
    // argv points into these strings, so words must stay unchanged until execv.
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    ChildResult result;
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0) {
        return result;
    }
    if (pid == 0) {
        ::execv(program.c_str(), argv.data());
        // Reached only when execv fails; skips the exit handlers inherited from the parent.
        std::_Exit(127);
    }
    char buffer[4096];
    // Drained before waitpid, or a full terminal buffer could block the child forever.
    for (;;) {
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    ::close(terminal);
    // A child killed by a signal keeps exitCode at -1.
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

}  // namespace kamiro::testing
