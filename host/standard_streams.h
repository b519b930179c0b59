// Standard streams for a process started with some of them closed.
#pragma once

// Opens /dev/null on each of file descriptors 0, 1 and 2 that is closed. Otherwise the next files
// the process opens (the X server connection, say) take those numbers, and a message meant for
// stderr lands in them.
void reopenClosedStandardStreams();
