// The hand-edited timeline source: its model, the parser that checks it, and its flattening
// into the nine arrays the program carries.
//
// The text is line based; a '#' that starts a word starts a comment (base/line_reader.h). One
// entry per parameter, its clips below it and the keys of each clip below that:
//
//   param <name> <Float|Vec2|Vec3|Vec4|Color|Quat|Bool> <location|none> = <default value>
//   clip <start> <end> <Step|Linear|Spline>
//   key <time> <value> [ease-in] [ease-out]
//   repeat <count> <period>      the clip above with its keys, <count> more times, each <period> later
//
// Times are whole MilliBeats (`4000`, `4000mb`) or beats with at most three decimals (`4b`, `65.5b`);
// clip spans are absolute and inclusive at both ends, key times relative to the clip start.
// A value is one number per component (x y z w for a Quat); a Bool is 0, 1, false or true.
#pragma once

#include "timeline/timeline.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace timeline_source {

struct KeySource {
    int32_t time;              // MilliBeats after the clip start
    std::vector<float> value;  // floatsPerValue(type) components
    bool easeIn;
    bool easeOut;
    int32_t line;
};

struct ClipSource {
    int32_t start;  // MilliBeats, absolute
    int32_t end;
    timeline::ClipMode mode;
    std::vector<KeySource> keys;
    int32_t line;
    int32_t copy = 0;  // 0: as written; n: the nth copy its repeat line made (line is the repeat's)
};

struct Parameter {
    std::string name;
    timeline::ValueType type;
    int32_t location;                 // −1 for none
    std::vector<float> defaultValue;  // floatsPerValue(type) components
    std::vector<ClipSource> clips;
    int32_t line;
};

struct TimelineSource {
    std::vector<Parameter> parameters;  // in track order
};

struct SourceError {
    std::string file;
    int32_t line = 0;  // 0 when the error concerns the whole file
    std::string message;

    std::string text() const;  // "<file>:<line>: <message>"
};

// Parses and checks one source text: syntax, every invariant of a parameter and its clips and
// keys, GLSL names, locations among the animated ones, unique names and locations. The timeline
// is the parameters' one home: the shaders' parameter blocks are written from it, and a shader
// that names a parameter it does not describe fails to compile, naming its line.
bool parseTimeline(std::string_view text, const std::string& fileName, TimelineSource& out, SourceError& error);
// Reads a source file whole; an unreadable or blank one is an error.
bool readTimelineText(const std::string& path, std::string& text, SourceError& error);
// Reads, parses and checks a file.
bool loadTimeline(const std::string& path, TimelineSource& out, SourceError& error);

// The nine arrays in memory, with the names of the tracks.
struct FlatTimeline {
    std::vector<timeline::Track> tracks;
    std::vector<int32_t> trackFirstClip;
    std::vector<timeline::Clip> clips;
    std::vector<int32_t> trackFirstKey;
    std::vector<int32_t> keyTimes;
    std::vector<uint8_t> keyEaseIn;
    std::vector<uint8_t> keyEaseOut;
    std::vector<int32_t> trackFirstValue;
    std::vector<float> values;
    std::vector<std::string> names;

    // A view for the evaluator; valid while this object lives unchanged.
    timeline::Timeline view() const;
};

FlatTimeline flatten(const TimelineSource& source);

const char* valueTypeName(int32_t type);  // "Float" … "Bool", "?" for an unknown code
const char* clipModeName(int32_t mode);   // "Step", "Linear", "Spline", "?" for an unknown code

// A time as the command lines write it (base/show_time.h) but never in seconds: whole MilliBeats
// ("4000", "4000mb") or beats with at most three decimals ("4b", "65.5b"); never negative.
bool parseTime(std::string_view text, int32_t& milliBeats);

}  // namespace timeline_source
