// Small timelines for tests, written in the source format and compiled in memory.
#pragma once

#include "timeline/evaluate.h"
#include "timeline/source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records what the evaluator sends.
struct RecordingSink final : timeline::UniformSink {
    struct Call {
        int32_t location;
        std::vector<float> value;
    };
    std::vector<Call> calls;
    void send(int32_t location, int32_t count, const float* c) override { calls.push_back({location, {c, c + count}}); }
};

// A timeline compiled from source text.
struct SmallTimeline {
    timeline_source::FlatTimeline flat;

    explicit SmallTimeline(const std::string& text) {
        timeline_source::TimelineSource source;
        timeline_source::SourceError error;
        EXPECT_TRUE(timeline_source::parseTimeline(text, "test.timeline", source, error)) << error.text();
        flat = timeline_source::flatten(source);
    }

    int32_t track(const std::string& name) const {
        for (size_t i = 0; i < flat.names.size(); ++i) {
            if (flat.names[i] == name) return static_cast<int32_t>(i);
        }
        ADD_FAILURE() << "no track " << name;
        return 0;
    }

    // The value a track sends at t.
    std::vector<float> at(const std::string& name, int32_t t) const {
        timeline::Timeline view = flat.view();
        RecordingSink sink;
        timeline::evaluateTrack(view, track(name), t, sink);
        return sink.calls.size() == 1 ? sink.calls[0].value : std::vector<float>{};
    }
    float scalarAt(const std::string& name, int32_t t) const {
        std::vector<float> v = at(name, t);
        return v.size() == 1 ? v[0] : -12345.0f;
    }
};
