// The timeline's side of a draw: writes the animated parameters of a frame into the program that
// is current, with glUniform1f … 4f.
#pragma once

#include "timeline/frame_values.h"
#include "timeline/timeline.h"
#include "timeline/uniform_sink.h"

#include <cstdint>

namespace timeline {

// Writes uniforms of the current GL program.
struct GlUniformSink final : UniformSink {
    void send(int32_t location, int32_t count, const float* components) override;
};

// Sends the values of `frame` at the locations the current program declares: a program ignores
// the others anyway, and calls into it would only raise GL errors.
void applyToCurrentProgram(const FrameValues& frame, const LocationSet& declared);

}  // namespace timeline
