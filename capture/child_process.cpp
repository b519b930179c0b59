/*
 * Starts a helper program with posix_spawn and sees it to its end. Both public ways to start one
 * go through start, which sets up the child's descriptors and process group. runProgram then
 * drains the child's output before it calls waitForProgram, while a caller of startProgram has to
 * do that waiting itself. A process id may be waited for to its end only once, as the system can
 * reuse it afterwards.
 */
#include "capture/child_process.h"

#include <cerrno>
#include <cstring>

#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

pid_t start(const std::string& program, const std::vector<std::string>& arguments, int input, int output, bool errorsToo,
            std::string& error) {
    std::vector<char*> argv;
    // These pointers reach into the caller's strings, so `arguments` must stay unchanged until
    // posix_spawn has returned.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Never the terminal: a child in a group of its own that touches it (ffmpeg sets it up for its
    // keys) is stopped by SIGTTIN or SIGTTOU, and would wait for ever.
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    else posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    if (output >= 0 && errorsToo) posix_spawn_file_actions_adddup2(&actions, output, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child, so kill(-process) in waitForProgram
    // reaches the child's own children too.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t process = -1;
    const int failure = posix_spawn(&process, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number rather than setting errno.
    if (failure != 0) {
        error = "could not start " + program + ": " + std::strerror(failure);
        return -1;
    }
    return process;
}

}  // namespace

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, int input, int output,
                   std::string& error) {
    return start(program, arguments, input, output, false, error);
}

int waitForProgram(pid_t process, double limitSeconds) {
    int status = 0;
    // A negative limit skips this polling. The sleeps are added up instead of reading a clock:
    // with a limit of 0.05 the checks come at 0, 0.02, 0.04 and 0.06, and the last one kills the
    // group. A stopped child is left until then.
    for (double waited = 0.0; limitSeconds >= 0.0; waited += 0.02) {
        const pid_t ended = waitpid(process, &status, WNOHANG | WUNTRACED);
        if (ended == process && !WIFSTOPPED(status)) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (ended < 0 && errno != EINTR) return -1;
        if (waited >= limitSeconds) {
            ::kill(-process, SIGKILL);
            break;
        }
        usleep(20000);
    }
    // Blocks until the child is reaped, also after the kill above, so that no zombie stays behind.
    for (;;) {
        if (waitpid(process, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (!WIFSTOPPED(status)) break;
        // Stopped (nobody else would continue it: it is in a group of its own): end it rather
        // than wait for ever.
        ::kill(process, SIGKILL);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* standardOutput,
               std::string& error, void (*started)(int processId), bool withErrors) {
    int fds[2] = {-1, -1};
    if (standardOutput != nullptr) {
        if (::pipe(fds) != 0) {
            error = std::string("could not make a pipe to ") + program + ": " + std::strerror(errno);
            return -1;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);  // dup2 into stdout clears it in the child
    }
    const pid_t process = start(program, arguments, -1, fds[1], withErrors, error);
    // The child has its own copy by now; with this one still open, the read below would never see
    // the end of the output.
    if (fds[1] >= 0) ::close(fds[1]);
    if (process > 0 && started != nullptr) started(process);
    if (standardOutput != nullptr) {
        standardOutput->clear();
        char buffer[4096];
        // Read to the end before waiting: a child that fills the pipe blocks in its write and
        // would never exit.
        while (process > 0) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            standardOutput->append(buffer, size_t(n));
        }
        ::close(fds[0]);
    }
    if (process < 0) return -1;
    const int status = waitForProgram(process);
    if (started != nullptr) started(0);
    if (status < 0) error = program + " was ended by a signal";
    return status;
}
