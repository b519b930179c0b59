// timeline-tool: looks at the show's animation from the command line, and checks sources.
#include "audio/clock.h"
#include "base/show_time.h"
#include "timeline/evaluate.h"
#include "timeline/show_timeline.h"
#include "timeline/source.h"
#include "files/standard_output.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each command is matched by its word and its exact argument count, so a wrong count falls through
// to this text on stderr and exit code 2, while bad names, times or sources exit with 1. The
// commands at and table turn a name into a track index and times into MilliBeats, then let the
// evaluator send the value into a Recorder. The tracks command reads the built-in show's tables
// directly, and check parses and flattens a file without touching that show.
const char* const Usage =
    "usage: timeline-tool at <name> <time>\n"
    "       timeline-tool table <name> <from> <to> <step>\n"
    "       timeline-tool check <timeline source>\n"
    "       timeline-tool tracks\n"
    "\n"
    "at     prints the value of a parameter of the built-in show at a time, components\n"
    "       separated by spaces\n"
    "table  prints one line per time from <from> to <to> (inclusive) in steps of <step>:\n"
    "       the time in MilliBeats, then the value\n"
    "check  validates a timeline source; on a fault prints where and what, and exits with 1\n"
    "tracks prints one line per animated track of the built-in show: index, name, type,\n"
    "       location, clips, keys, clips per mode, default; then the totals: the animated\n"
    "       tracks among all parameters, their clips, keys and values\n"
    "\n"
    "Times are MilliBeats (4000 or 4000mb), beats (4b) or seconds (1.92s).\n"
    "examples: timeline-tool at camera_exposure_qx_float 68000\n"
    "          timeline-tool table post_strobo 100b 101b 52\n"
    "          timeline-tool check content/timeline/show.timeline\n";

// Keeps a copy of the last value sent. If nothing is sent it stays empty, and printValue then
// prints a bare line end.
struct Recorder final : timeline::UniformSink {
    std::vector<float> value;
    void send(int32_t, int32_t count, const float* components) override { value.assign(components, components + count); }
};

// Exact, case-sensitive search. The names run parallel to the show's tracks, so the position found
// is the track index; -1 means no such name.
int findTrack(const char* name) {
    for (int32_t t = 0; t < timeline::show.trackCount; ++t) {
        if (std::strcmp(timeline::showTrackNames[t], name) == 0) return t;
    }
    return -1;
}

// Writes t only on success; otherwise prints a message in which what names the argument at fault.
// Beats and seconds both end up as MilliBeats, 4b as 4000, with the audio clock's tempo relating
// the two.
bool readTime(const char* text, const char* what, int32_t& t) {
    base::ShowTime time;
    if (base::parseShowTime(text, time)) {
        t = time.milliBeats(audio::BeatsPerMinute);
        return true;
    }
    std::fprintf(stderr, "timeline-tool: %s\n", base::notATime(what, text).c_str());
    return false;
}

void printValue(int32_t track, int32_t t) {
    Recorder recorder;
    timeline::evaluateTrack(timeline::show, track, t, recorder);
    // Nine significant digits are enough for a float to read back as the same value.
    for (size_t i = 0; i < recorder.value.size(); ++i) std::printf(i ? " %.9g" : "%.9g", static_cast<double>(recorder.value[i]));
    std::printf("\n");
}

// One line per track with a location: the catalogue of the animated tracks.
void printTracks() {
    const timeline::Timeline& show = timeline::show;
    const char* const modeNames[] = {"Step", "Linear", "Spline"};
    int32_t modeTotals[3] = {};
    int32_t animated = 0;
    for (int32_t t = 0; t < show.trackCount; ++t) {
        const int32_t type = show.tracks[t].type;
        // Track t owns the clips from its own entry up to, not including, the next one: with
        // entries 0, 3, 5, track 1 has clips 3 and 4. The table therefore holds one entry more
        // than there are tracks.
        const int32_t firstClip = show.trackFirstClip[t], lastClip = show.trackFirstClip[t + 1];
        for (int32_t c = firstClip; c < lastClip; ++c) {
            // Counted before the location test below, so the totals also cover tracks that get no
            // line. The range test keeps the index inside the three counters.
            if (show.clips[c].mode >= 0 && show.clips[c].mode < 3) ++modeTotals[show.clips[c].mode];
        }
        if (show.tracks[t].location < 0) continue;
        ++animated;
        int32_t modes[3] = {};
        for (int32_t c = firstClip; c < lastClip; ++c) {
            if (show.clips[c].mode >= 0 && show.clips[c].mode < 3) ++modes[show.clips[c].mode];
        }
        std::printf("%3d %-40s %-6s %3d  clips %3d  keys %3d ", t, timeline::showTrackNames[t],
                    timeline_source::valueTypeName(type), show.tracks[t].location, lastClip - firstClip,
                    show.trackFirstKey[t + 1] - show.trackFirstKey[t]);
        for (int32_t m = 0; m < 3; ++m) {
            if (modes[m]) std::printf(" %d %s", modes[m], modeNames[m]);
        }
        std::printf("  default");
        // The default is the first value in the track's stretch of the shared float array.
        const float* value = show.values + show.trackFirstValue[t];
        for (int32_t i = 0; i < timeline::floatsPerValue(type); ++i) std::printf(" %.9g", static_cast<double>(value[i]));
        std::printf("\n");
    }
    int32_t easeIn = 0, easeOut = 0;
    // The entry after the last track is the total number of keys; the summary reads the clip and
    // value totals the same way.
    const int32_t keyCount = show.trackFirstKey[show.trackCount];
    for (int32_t k = 0; k < keyCount; ++k) {
        easeIn += show.keyEaseIn[k];
        easeOut += show.keyEaseOut[k];
    }
    std::printf("%d animated tracks of %d parameters, %d clips (%d Step, %d Linear, %d Spline), %d keys (%d ease-in, "
                "%d ease-out), %d values\n",
                animated, show.trackCount, show.trackFirstClip[show.trackCount], modeTotals[0], modeTotals[1],
                modeTotals[2], keyCount, easeIn, easeOut, show.trackFirstValue[show.trackCount]);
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
        return files::printToStandardOutput("timeline-tool", Usage) ? 0 : 1;
    }
    if (command == "at" && argc == 4) {
        int track = trackOrComplain(argv[2]);
        int32_t t = 0;
        // An unknown name stops here before the time is read, so only one fault is reported.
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
        // A step of 0 or less would never carry the loop past its end.
        if (step <= 0 || from > to) {
            std::fprintf(stderr, "timeline-tool: the table needs <from> <= <to> and a step above 0\n");
            return 1;
        }
        // The 64-bit counter can step past an end near INT32_MAX without overflowing, and the cast
        // is exact because t never exceeds to inside the loop. The end gets a line only if a step
        // lands on it: from 100000 to 101000 in steps of 52, the last line is 100988.
        for (int64_t t = from; t <= to; t += step) {
            std::printf("%lld ", static_cast<long long>(t));
            printValue(track, static_cast<int32_t>(t));
        }
        return 0;
    }
    if (command == "tracks" && argc == 2) {
        printTracks();
        return 0;
    }
    if (command == "check" && argc == 3) {
        timeline_source::TimelineSource source;
        timeline_source::SourceError error;
        if (!timeline_source::loadTimeline(argv[2], source, error)) {
            std::fprintf(stderr, "%s\n", error.text().c_str());
            return 1;
        }
        // Flattened only for the counts printed below; the source has already passed by now.
        timeline_source::FlatTimeline flat = timeline_source::flatten(source);
        std::printf("%s: ok, %zu parameters, %zu clips, %zu keys\n", argv[2], flat.tracks.size(), flat.clips.size(),
                    flat.keyTimes.size());
        return 0;
    }
    std::fputs(Usage, stderr);
    return 2;
}
