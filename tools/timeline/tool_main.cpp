// timeline-tool: looks at the show's animation from the command line, and checks sources.
#include "timeline/evaluate.h"
#include "timeline/show.h"
#include "tools/timeline/source.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: timeline-tool at <name> <time>\n"
    "       timeline-tool table <name> <from> <to> <step>\n"
    "       timeline-tool check <timeline source>\n"
    "\n"
    "at     prints the value of a parameter of the built-in show at a time, components\n"
    "       separated by spaces\n"
    "table  prints one line per time from <from> to <to> (inclusive) in steps of <step>:\n"
    "       the time in MilliBeats, then the value\n"
    "check  validates a timeline source; on a fault prints where and what, and exits with 1\n"
    "\n"
    "Times are MilliBeats (4000) or beats (4b).\n"
    "examples: timeline-tool at camera_exposure_qx_float 68000\n"
    "          timeline-tool table post_strobo 100b 101b 52\n"
    "          timeline-tool check content/timeline/show.timeline\n";

struct Recorder final : timeline::UniformSink {
    std::vector<float> value;
    void send(int32_t, int32_t count, const float* components) override { value.assign(components, components + count); }
};

int findTrack(const char* name) {
    for (int32_t t = 0; t < timeline::show.trackCount; ++t) {
        if (std::strcmp(timeline::showTrackNames[t], name) == 0) return t;
    }
    return -1;
}

bool readTime(const char* text, const char* what, int32_t& t) {
    if (timeline_source::parseTime(text, t)) return true;
    std::fprintf(stderr, "timeline-tool: %s '%s' is not a time; give MilliBeats (4000) or beats (4b)\n", what, text);
    return false;
}

void printValue(int32_t track, int32_t t) {
    Recorder recorder;
    timeline::evaluateTrack(timeline::show, track, t, recorder);
    for (size_t i = 0; i < recorder.value.size(); ++i) std::printf(i ? " %.9g" : "%.9g", static_cast<double>(recorder.value[i]));
    std::printf("\n");
}

int trackOrComplain(const char* name) {
    int track = findTrack(name);
    if (track < 0) std::fprintf(stderr, "timeline-tool: the show has no parameter '%s'\n", name);
    return track;
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = argc >= 2 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "at" && argc == 4) {
        int track = trackOrComplain(argv[2]);
        int32_t t = 0;
        if (track < 0 || !readTime(argv[3], "time", t)) return 1;
        printValue(track, t);
        return 0;
    }
    if (command == "table" && argc == 6) {
        int track = trackOrComplain(argv[2]);
        int32_t from = 0, to = 0, step = 0;
        if (track < 0 || !readTime(argv[3], "start", from) || !readTime(argv[4], "end", to) ||
            !readTime(argv[5], "step", step)) {
            return 1;
        }
        if (step <= 0 || from > to) {
            std::fprintf(stderr, "timeline-tool: the table needs <from> <= <to> and a step above 0\n");
            return 1;
        }
        for (int64_t t = from; t <= to; t += step) {
            std::printf("%lld ", static_cast<long long>(t));
            printValue(track, static_cast<int32_t>(t));
        }
        return 0;
    }
    if (command == "check" && argc == 3) {
        timeline_source::TimelineSource source;
        timeline_source::SourceError error;
        if (!timeline_source::loadTimeline(argv[2], source, error)) {
            std::fprintf(stderr, "%s\n", error.text().c_str());
            return 1;
        }
        timeline_source::FlatTimeline flat = timeline_source::flatten(source);
        std::printf("%s: ok, %zu parameters, %zu clips, %zu keys\n", argv[2], flat.tracks.size(), flat.clips.size(),
                    flat.keyTimes.size());
        return 0;
    }
    std::fputs(Usage, stderr);
    return 2;
}
