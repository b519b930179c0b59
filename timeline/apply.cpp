/*
 * Connects the timeline evaluator to OpenGL: evaluate passes its values to a sink that writes them
 * as uniforms, so the caller must make the right program current first.
 */
#include "timeline/apply.h"

#include "gl/gl.h"
#include "timeline/evaluate.h"

namespace timeline {

void GlUniformSink::send(int32_t location, int32_t count, const float* c) {
    switch (count) {
        case 1: glUniform1f(location, c[0]); break;
        case 2: glUniform2f(location, c[0], c[1]); break;
        case 3: glUniform3f(location, c[0], c[1], c[2]); break;
        case 4: glUniform4f(location, c[0], c[1], c[2], c[3]); break;
        // Any other count is dropped without a GL call.
        default: break;
    }
}

void applyToCurrentProgram(const Timeline& timeline, const LocationSet& declared, int32_t t) {
    GlUniformSink sink;
    evaluate(timeline, t, sink, declared);
}

}  // namespace timeline
