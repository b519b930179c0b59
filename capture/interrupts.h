// Ctrl-C and SIGTERM in the capture tools: the first asks to stop after the frame being drawn, so
// the files are finished properly; a second ends the program at once (a frame may be inside a
// GL call that takes seconds), as in the demo, after removing the files it was writing.
#pragma once

#include <string>

namespace interrupts {

void catchThem();  // SIGINT and SIGTERM; SIGPIPE is ignored (ffmpeg may close its pipe first)
bool stopAsked();

// Files to remove when a second interrupt ends the program (at most four, each under 4 KiB of path).
void removeOnAbruptEnd(const std::string& path);
// A helper process (ffmpeg, in a process group of its own) to end with it.
void endOnAbruptEnd(int processId);

}  // namespace interrupts
