/*
 * Records what the evaluation sends for one time into a FrameValues, filed by uniform location.
 */
#include "timeline/frame_values.h"

#include "timeline/evaluate.h"
#include "timeline/uniform_sink.h"

namespace timeline {
namespace {

struct FrameSink final : UniformSink {
    FrameValues& out;
    explicit FrameSink(FrameValues& out_) : out(out_) {}
    void send(int32_t location, int32_t count, const float* components) override {
        if (location < 0 || location > MaxLocation || count < 1 || count > 4) return;
        out.located.add(location);
        out.floats[location] = static_cast<int8_t>(count);
        for (int32_t i = 0; i < count; ++i) out.values[location][i] = components[i];
    }
};

}  // namespace

void evaluateFrame(const Timeline& timeline, int32_t t, FrameValues& out) {
    out.t = t;
    // Emptying the set is enough: floats and values left from an earlier frame are only meaningful
    // at locations that are in it.
    out.located = {};
    if (t < 0) return;
    FrameSink sink(out);
    evaluate(timeline, t, sink);
}

}  // namespace timeline
