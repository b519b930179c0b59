/*
 * Parses times typed by a user and writes them back as text. Parsing keeps the number in whole
 * thousandths together with its unit, and the tempo enters only when milliBeats or inSeconds
 * converts it, so one parsed time can serve at different tempos.
 */
#include "base/show_time.h"

#include "base/digits.h"

#include <cstdio>
#include <algorithm>
#include <limits>

namespace base {
namespace {

// Twelve digits in thousandths stay below 10^15, which milliBeats can still multiply by twice the
// tempo, for tempos up to 4600.
constexpr size_t MaxDigits = 12;  // far beyond any show, far below an overflow

// A decimal with at most three decimals, in thousandths: "12" → 12000, "65.5" → 65500.
bool parseThousandths(std::string_view s, int64_t& thousandths) {
    const size_t dot = s.find('.');
    const std::string_view whole = s.substr(0, dot);
    const std::string_view decimals = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
    // Refuses "12." as well as a fourth decimal, rather than rounding it.
    if (dot != std::string_view::npos && (decimals.empty() || decimals.size() > 3)) return false;
    int64_t units = 0;
    int64_t fraction = 0;
    if (!parseDigits(whole, MaxDigits, units)) return false;
    if (!decimals.empty()) {
        if (!parseDigits(decimals, MaxDigits, fraction)) return false;
        // The number of decimals written sets the scale, not their value: "1.05" reads 5 from two
        // digits, is scaled once to 50 and gives 1050.
        for (size_t i = decimals.size(); i < 3; ++i) fraction *= 10;
    }
    thousandths = units * 1000 + fraction;
    return true;
}

}  // namespace

std::string beatsText(int32_t milliBeats) {
    std::string s = std::to_string(milliBeats / 1000);
    if (milliBeats % 1000 != 0) {
        // Adding 1000 preserves leading zeros: 65050 leaves 50, "1050" becomes "050", and the
        // result is "65.05b".
        std::string fraction = std::to_string(1000 + milliBeats % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        s += "." + fraction;
    }
    return s + "b";
}

const char* const ShowTimeForms =
    "write beats as 90b or 65.5b, seconds as 33.6s, or MilliBeats as 4000 or 4000mb";

std::string notATime(std::string_view what, std::string_view text) {
    return std::string(what) + " " + std::string(text) + " is not a time; " + ShowTimeForms;
}

bool parseShowTime(std::string_view text, ShowTime& time) {
    const char unit = text.empty() ? '\0' : text.back();
    // Tested before the lone 'b', or "4000mb" would be taken for beats and fail on its 'm'.
    if (unit == 'b' && text.size() >= 2 && text[text.size() - 2] == 'm') {
        text.remove_suffix(2);
    } else if (unit == 'b' || unit == 's') {
        const bool seconds = unit == 's';
        text.remove_suffix(1);
        if (!parseThousandths(text, time.thousandths)) return false;
        time.seconds = seconds;
        return true;
    }
    time.seconds = false;
    // Whole MilliBeats only: a point is not a digit, so "65.5" without a unit is refused.
    return parseDigits(text, MaxDigits, time.thousandths);
}

// Doubling the product and adding 60 before dividing by 120 rounds in whole numbers, halves
// upwards. One millisecond at 100 beats per minute is 1.67 MilliBeats: (200 + 60) / 120 gives 2.
int32_t ShowTime::milliBeats(int32_t beatsPerMinute) const {
    // Milliseconds → MilliBeats, to the nearest.
    const int64_t value = seconds ? (thousandths * beatsPerMinute * 2 + 60) / 120 : thousandths;
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

double ShowTime::inSeconds(int32_t beatsPerMinute) const {
    const double units = static_cast<double>(thousandths) / 1000.0;
    return seconds ? units : units * (60.0 / beatsPerMinute);
}

std::string showTimesHelp(int32_t beatsPerMinute) {
    char beat[32];
    // %g drops trailing zeros, so 120 beats per minute prints as 0.5.
    std::snprintf(beat, sizeof beat, "%g", 60.0 / beatsPerMinute);
    return std::string("Times are beats (70b), seconds (33.6s) or MilliBeats (4000) of the music; a beat lasts ") + beat + "s.\n";
}

}  // namespace base
