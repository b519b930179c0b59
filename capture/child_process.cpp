/*
 * Spawns helper programs and gathers their exit status and, on request, their stdout. runProgram
 * chains the other two functions: start, drain the pipe to end of file, then wait. A caller of
 * startProgram alone must pass the process id to waitForProgram, or the ended child stays a
 * zombie.
 */
#include "capture/child_process.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, int input, int output,
                   std::string& error) {
    // The pointers borrow the strings in `arguments`; the closing null marks the end of the
    // vector.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) posix_spawn_file_actions_adddup2(&actions, input, 0);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t process = -1;
    // posix_spawn returns the error number itself, so the message is built from `failure`, not
    // errno.
    const int failure = posix_spawn(&process, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        error = "could not start " + program + ": " + std::strerror(failure);
        return -1;
    }
    return process;
}

int waitForProgram(pid_t process) {
    int status = 0;
    while (waitpid(process, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // An exit status lies in 0 to 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* standardOutput,
               std::string& error, void (*started)(int processId)) {
    int fds[2] = {-1, -1};
    if (standardOutput != nullptr) {
        if (::pipe(fds) != 0) {
            error = std::string("could not make a pipe to ") + program + ": " + std::strerror(errno);
            return -1;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);  // dup2 into stdout clears it in the child
    }
    const pid_t process = startProgram(program, arguments, -1, fds[1], error);
    // The parent's copy of the write end must go, or the read below would not see end of file when
    // the child exits.
    if (fds[1] >= 0) ::close(fds[1]);
    if (process > 0 && started != nullptr) started(process);
    if (standardOutput != nullptr) {
        standardOutput->clear();
        char buffer[4096];
        // Draining comes before waiting, since a child that has filled the pipe blocks until it is
        // read.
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
    if (status < 0) error = program + " was ended by a signal";
    return status;
}
