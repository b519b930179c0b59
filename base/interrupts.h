// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped ssh session) for the demo, capture
// and show-report: the first asks the program to stop at its next chance (after the frame
// being drawn, or as Escape would), so it ends properly; a second ends it at once, as by default
// (it may be inside a GL call that takes seconds), after removing the files it was writing.
#pragma once

#include <string>

namespace interrupts {

void catchThem();  // SIGINT, SIGTERM and SIGHUP
bool stopAsked();  // whether one has come

// SIGPIPE ignored, for a program that writes into a pipe the other end may close first (ffmpeg).
void ignoreBrokenPipes();

// Files to remove when a second interrupt ends the program (at most four, each under 4 KiB of path).
void removeOnAbruptEnd(const std::string& path);
// A helper process (ffmpeg, in a process group of its own) to end with it.
void endOnAbruptEnd(int processId);
// A helper process to end (with its group) at the first interrupt already: work that has no
// chance of its own to stop (a join's ffprobe or ffmpeg, which a FIFO can block for ever). 0 for
// none.
void endAtFirstInterrupt(int processId);

}  // namespace interrupts
