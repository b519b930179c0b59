// Where evaluated values go. The GL sink writes uniforms of the current program; tests and tools
// record the values instead, so the evaluator runs without GL.
#pragma once

#include <cstdint>

namespace timeline {

struct UniformSink {
    // `count` floats (1 to 4) for `location`, components in stored order: glUniform1f … 4f.
    virtual void send(int32_t location, int32_t count, const float* components) = 0;

protected:
    ~UniformSink() = default;
};

}  // namespace timeline
