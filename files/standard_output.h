// Text for the standard output (a program's help, a report's lines), checked to its end: a closed
// or full output (`>&-`, `>/dev/full`, a pipe whose reader has gone) is told in one sentence on
// stderr rather than taken for success.
#pragma once

#include <string_view>

namespace files {

// Writes `text` to stdout and flushes it. False, after saying so on stderr as `program`, when not
// all of it could be written.
bool printToStandardOutput(const char* program, std::string_view text);

}  // namespace files
