// Transport for the one prepared buffer, for tools that play the show interactively: pause,
// resume and seek. The demo itself never calls these; they act on a buffer that write() has
// started.
#pragma once

#include <cstdint>

namespace platform::audio {

// Holds the position where it stands and silences the device; a second pause does nothing.
void pause();
// Plays on from the held position.
void resume();
bool paused();
// Moves the position to `frame` (clamped to the buffer): the next frames heard start there, and
// position() reads `frame` until the device moves on. While paused the position stays there.
void seek(uint32_t frame);

}  // namespace platform::audio
