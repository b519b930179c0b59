// The timeline's side of a draw: writes every animated parameter at demo time t (MilliBeats)
// into the program that is current.
#pragma once

#include <cstdint>

namespace timeline {

void applyToCurrentProgram(uint32_t program, int32_t t);

}  // namespace timeline
