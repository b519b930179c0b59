// Times as every command line writes them (timeline-tool, capture, show-report, the studio):
// beats with a 'b' ("90b", "65.5b"), seconds with an 's' ("33.6s") or MilliBeats, with "mb" or
// bare ("4000mb", "4000"), the unit the timeline source and the cue table are written in. At most
// three decimals (a MilliBeat, a millisecond), MilliBeats whole, never negative.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

struct ShowTime {
    int64_t thousandths = 0;  // MilliBeats, or milliseconds when `seconds`
    bool seconds = false;

    // At `beatsPerMinute`: seconds to the nearest MilliBeat, saturated at the largest int32_t
    // rather than wrapped (a time past the clock's range is past the end of any show).
    int32_t milliBeats(int32_t beatsPerMinute) const;
    double inSeconds(int32_t beatsPerMinute) const;
};

bool parseShowTime(std::string_view text, ShowTime& time);

// MilliBeats as beats, the way they are written: "70b", "65.5b", "0.125b".
std::string beatsText(int32_t milliBeats);

// How to write a time, for refusals: "write beats as 90b, ...".
extern const char* const ShowTimeForms;

// The help's sentence on times at `beatsPerMinute`: the forms and how long a beat lasts.
std::string showTimesHelp(int32_t beatsPerMinute);

// "<what> <text> is not a time; <ShowTimeForms>"
std::string notATime(std::string_view what, std::string_view text);

}  // namespace base
