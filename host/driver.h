// The program driver: start-up, loading, the play loop and shutdown, in one thread.
#pragma once

// Runs the whole show; answers the process exit code (0 when it ran to its end or Escape ended
// it, non-zero after a failure that was reported on stderr).
int runDemo();
