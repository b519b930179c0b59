// Helper programs (ffmpeg, ffprobe) started from their absolute paths with an argument vector (no
// shell), each in a process group of its own so that Ctrl-C reaches only the capture, which then
// finishes or removes their files itself.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starts `program` with `arguments` (argv[0] first). `input` and `output` become its stdin and
// stdout when not -1; without an input its stdin is /dev/null, never the terminal. Answers the process id, or -1 with a sentence in `error`.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, int input, int output,
                   std::string& error);

// Waits for it; answers its exit status, or -1 when a signal ended it. A child stopped by a
// signal is ended, and so is one (with its group) still running after `limitSeconds` when that
// is not negative.
int waitForProgram(pid_t process, double limitSeconds = -1.0);

// Runs `program` to its end, its stdout collected in `standardOutput` when given (with its stderr
// too when `withErrors`); `started`, when given, is told its process id first and 0 once it has
// ended. Answers its exit status, or -1 (with a sentence in `error`) when it could not be started
// or was killed.
int runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* standardOutput,
               std::string& error, void (*started)(int processId) = nullptr, bool withErrors = false);
