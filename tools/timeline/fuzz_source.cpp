// libFuzzer target: any bytes through the timeline source parser, and whatever it accepts
// through the writers and the evaluator, whose values must stay finite, and through the source
// edits: a key set to its own value leaves every byte as it was. Built and run by fuzz.sh.
#include "timeline/evaluate.h"
#include "timeline/parameter_block.h"
#include "timeline/source.h"
#include "timeline/source_edit.h"
#include "tools/timeline/data_source.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Feeds one input through parsing, flattening, the writers, evaluation and an edit that changes
// nothing, and aborts when a promise is broken, which libFuzzer reports as a crash. The sink is
// the check on evaluation: a NaN or infinity among the components it is sent ends the run.
// Evaluation is aimed at clip edges, clip middles and keys.
struct FiniteSink final : timeline::UniformSink {
    void send(int32_t, int32_t count, const float* c) override {
        for (int32_t i = 0; i < count; ++i) {
            if (!std::isfinite(c[i])) std::abort();
        }
    }
};

// Tries t and its two neighbours. The sums are 64-bit, so t = 0 skips -1 and t = INT32_MAX skips
// the value above it instead of wrapping.
void evaluateAround(const timeline::Timeline& view, int64_t t, FiniteSink& sink) {
    for (int64_t d : {-1, 0, 1}) {
        int64_t at = t + d;
        if (at >= 0 && at <= INT32_MAX) timeline::evaluate(view, static_cast<int32_t>(at), sink);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    timeline_source::TimelineSource source;
    timeline_source::SourceError error;
    if (!timeline_source::parseTimeline(text, "fuzz.timeline", source, error)) {
        // Refusing the input is fine, but a refusal must say why.
        if (error.text().empty()) std::abort();
        return 0;
    }
    timeline_source::FlatTimeline flat = timeline_source::flatten(source);
    std::string block, message;
    timeline_source::parameterBlock(source, {{"fuzz.glsl", std::string(text)}}, block, message);
    timeline_source::dataSource(flat, "fuzz.timeline");
    timeline::Timeline view = flat.view();
    FiniteSink sink;
    for (const timeline::Clip& clip : flat.clips) {
        evaluateAround(view, clip.start, sink);
        evaluateAround(view, clip.end, sink);
        // Widened before adding: 2000000000 and 2100000000 would overflow a 32-bit sum.
        evaluateAround(view, (static_cast<int64_t>(clip.start) + clip.end) / 2, sink);
    }
    // The parameter's position in the source doubles as its track index in the flattened view.
    int32_t track = 0;
    for (const timeline_source::Parameter& p : source.parameters) {
        for (const timeline_source::ClipSource& clip : p.clips) {
            for (const timeline_source::KeySource& key : clip.keys) {
                evaluateAround(view, static_cast<int64_t>(clip.start) + key.time, sink);
                timeline::evaluateTrack(view, track, clip.start + key.time / 3, sink);
            }
        }
        ++track;
    }

    timeline_source::EditableSource editable{"fuzz.timeline", std::string(text), source};
    for (size_t p = 0; p < source.parameters.size(); ++p) {
        const timeline_source::Parameter& parameter = source.parameters[p];
        // front() below needs at least one clip.
        if (parameter.location < 0 || parameter.clips.empty()) continue;
        const timeline_source::ClipSource& clip = parameter.clips.front();
        // Key times count from the clip's start: a clip at 4000 with its first key at 500 gives
        // 4500.
        const int32_t time = clip.start + clip.keys.front().time;
        const timeline_source::KeyAt at = timeline_source::keyAt(parameter, time);
        // The value comes from the key that keyAt names, not from an assumed first key.
        const std::vector<float>& value = parameter.clips[static_cast<size_t>(at.clip)].keys[static_cast<size_t>(at.key)].value;
        timeline_source::EditableSource out;
        std::string why;
        if (!timeline_source::setKey(editable, static_cast<int32_t>(p), time, value, out, why) || out.text != text) std::abort();
    }
    return 0;
}
