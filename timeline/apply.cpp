/*
 * Copies stored frame values into the current GL program, choosing the glUniform call by float
 * count, for the locations that both the frame and the program hold.
 */
#include "timeline/apply.h"

#include "gl/gl.h"

namespace timeline {

void GlUniformSink::send(int32_t location, int32_t count, const float* c) {
    switch (count) {
        case 1: glUniform1f(location, c[0]); break;
        case 2: glUniform2f(location, c[0], c[1]); break;
        case 3: glUniform3f(location, c[0], c[1], c[2]); break;
        case 4: glUniform4f(location, c[0], c[1], c[2], c[3]); break;
        default: break;
    }
}

void applyToCurrentProgram(const FrameValues& frame, const LocationSet& declared) {
    GlUniformSink sink;
    constexpr int32_t Words = sizeof(LocationSet::bits) / sizeof(LocationSet::bits[0]);
    for (int32_t word = 0; word < Words; ++word) {
        // Clearing the lowest set bit each round visits the shared locations in ascending order;
        // bit 3 of word 1 is location 67.
        for (uint64_t bits = frame.located.bits[word] & declared.bits[word]; bits != 0; bits &= bits - 1) {
            const int32_t location = word * 64 + __builtin_ctzll(bits);
            sink.send(location, frame.floats[location], frame.values[location]);
        }
    }
}

}  // namespace timeline
