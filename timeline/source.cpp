/*
 * Turns the text of a timeline source into a checked model, and that model into the flat arrays
 * the evaluator reads. Text passes from readTimelineText through parseTimeline to a Parser, which
 * works line by line and stops at the first error, recording its file, line and message. The last
 * parameter in the output and the last clip in it are the ones being filled, so a clip or
 * parameter is judged as a whole once the next statement or the end of the text closes it. flatten
 * does no checking of its own and relies on a model that parsed successfully; view then lends out
 * pointers into its arrays.
 */
#include "timeline/source.h"

#include "base/digits.h"
#include "base/line_reader.h"
#include "base/show_time.h"
#include "files/read_file.h"
#include "shaders/uniform_locations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace timeline_source {

using timeline::ClipMode;
using timeline::ValueType;

namespace {

constexpr float UnitQuatTolerance = 1e-4f;  // |length − 1| allowed for a stored rotation
// Largest magnitude of a component: keeps every blend, reflection and knot interval of the
// evaluator finite (a spline reflects a key to twice its value).
constexpr float MaxMagnitude = 1e9f;
// Most copies one repeat line makes: plenty for a pattern over the show, and it keeps a short
// text from growing into a huge table.
constexpr int64_t MaxRepeat = 64;
// Far above any hand-edited source; a bigger file is not a timeline.
constexpr size_t MaxSourceBytes = size_t{64} << 20;

struct NamedCode {
    const char* name;
    int32_t code;
};
// Read in both directions: lookUp turns the word in a clip line into its code, and clipModeName
// turns a code back into the word. Both search by content, so the order of the rows does not
// matter.
constexpr NamedCode ModeNames[] = {{"Step", timeline::Step}, {"Linear", timeline::Linear}, {"Spline", timeline::Spline}};

// Leaves `code` untouched when the name is not in the table; the answer has to be checked before
// the code is used.
template <size_t N>
bool lookUp(const NamedCode (&table)[N], std::string_view name, int32_t& code) {
    for (const NamedCode& entry : table) {
        if (name == entry.name) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

// Letters, digits and _, not first a digit.
bool glslName(std::string_view s) {
    // The empty test comes first because s[0] may not be read on an empty name.
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    for (char c : s) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Lets param refuse a name that the shared uniforms already use.
bool findFixedUniformName(std::string_view name) {
    for (const FixedUniform& u : FixedUniforms)
        if (name == u.name) return true;
    return false;
}

std::string quoted(std::string_view s) {
    constexpr size_t MaxShown = 40;
    std::string out = "'";
    for (size_t i = 0; i < s.size() && i < MaxShown; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
    if (s.size() > MaxShown) out += "...";
    return out + "'";
}

constexpr size_t MaxDigits = 12;  // locations and repeat counts: far beyond any limit they are checked against

}  // namespace

// Reads "4b" as 4000, since a thousandth of a beat is a MilliBeat. On failure `out` keeps its old
// value.
bool parseTime(std::string_view s, int32_t& out) {
    // A source follows the beat, whatever the tempo: seconds have no place in it.
    base::ShowTime time;
    // The upper limit is tested on the wider value, before the cast below narrows it to 32 bits.
    if (!base::parseShowTime(s, time) || time.seconds || time.thousandths > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(time.thousandths);
    return true;
}

namespace {

// Whether a decimal number out of a float's range is so because it lies close to 0: the place of
// its first significant digit plus its exponent is negative.
bool beneathTheSmallest(std::string_view s) {
    // Expects text that from_chars has already matched as a number, so what follows the 'e' is an
    // optional sign and digits. Without an exponent the mantissa is the whole text and the
    // exponent stays 0.
    const size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = s.substr(e + 1);
        const bool negative = !digits.empty() && digits[0] == '-';
        if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
        // The cap keeps a very long exponent from overflowing: a step starts from at most 1000000,
        // far inside 64 bits, and a float's exponents end long before that.
        for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), 1000000);
        if (negative) exponent = -exponent;
    }
    // Without a '.', the point counts as standing at the end of the mantissa, as in "12" for
    // "12.".
    const size_t dot = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    // A mantissa of zeros is 0 whatever its exponent.
    if (first == std::string_view::npos) return true;
    // Counts places from the point: "123e40" has its first digit 3 places before it, giving 3 + 40
    // = 43, too large; "0.001e-50" has two zeros after it, giving -2 - 50 = -52, close to 0. Both
    // indices include a leading '-', so the sign cancels out in the difference.
    const int64_t position = first < dot ? static_cast<int64_t>(dot - first) : -static_cast<int64_t>(first - dot - 1);
    return position + exponent < 0;
}

// A number as written. One too close to 0 for a float reads as the float nearest to it (0 or a
// subnormal), as any other number reads as its nearest float; one too large is left to the range
// check.
bool parseFloat(std::string_view s, ValueType type, float& out) {
    // The two words are accepted for truth types alone; such a type may also be written as a
    // number, which checkValue then holds to 0 or 1.
    if (timeline::ValueTypes[type].truth) {
        if (s == "true") return out = 1.0f, true;
        if (s == "false") return out = 0.0f, true;
    }
    const char* end = s.data() + s.size();
    auto result = std::from_chars(s.data(), end, out, std::chars_format::general);
    // The number has to use up the whole word: "1.5x" stops at the x and is refused.
    if (result.ptr != end) return false;
    const bool negative = s[0] == '-';
    if (result.ec == std::errc::result_out_of_range && beneathTheSmallest(s)) {
        // From the nearest double, so a value just under the smallest normal float keeps its subnormal.
        double value = negative ? -0.0 : 0.0;
        std::from_chars(s.data(), end, value, std::chars_format::general);
        out = static_cast<float>(value);
        return true;
    }
    if (result.ec == std::errc::result_out_of_range) {
        out = negative ? -HUGE_VALF : HUGE_VALF;  // refused by the range check, which says why
        return true;
    }
    // from_chars also reads "inf" and "nan" without an error, so the finite test is what refuses
    // them.
    return result.ec == std::errc{} && std::isfinite(out);
}

// Reads one source text into `out_`. It holds the file name, the output and the error by
// reference, so they must outlive it. On failure `out_` keeps the parameters and clips accepted so
// far, so the result is meant for use only after run answers true.
class Parser {
public:
    Parser(const std::string& fileName, TimelineSource& out, SourceError& error)
        : fileName_(fileName), out_(out), error_(error) {}

    bool run(std::string_view text) {
        out_.parameters.clear();
        // line_ is set before the statement runs, because fail and the `line` fields of the model
        // take their number from it.
        for (base::LineReader lines(text); lines.next();) {
            line_ = lines.number();
            const std::vector<std::string_view> t = base::words(lines.text());
            if (!t.empty() && !statement(t)) return false;
        }
        // No later param line closes the last parameter, so the end of the text does. Without this
        // call its overlaps, a last clip with no key or a missing clip would go unreported.
        return finishParameter();
    }

private:
    // Answers false so that a check can return it directly.
    bool fail(std::string message) { return failAt(line_, std::move(message)); }
    // For faults noticed after the line they belong to, such as a clip without keys that shows up
    // when the next clip begins.
    bool failAt(int32_t line, std::string message) {
        error_.file = fileName_;
        error_.line = line;
        error_.message = std::move(message);
        return false;
    }

    bool statement(const std::vector<std::string_view>& t) {
        if (t[0] == "param") return param(t);
        if (t[0] == "clip") return clip(t);
        if (t[0] == "key") return key(t);
        if (t[0] == "repeat") return repeat(t);
        return fail("unknown statement " + quoted(t[0]) + "; lines start with param, clip, key or repeat");
    }

    // Reads `count` words starting at index `first`; `what` opens the messages. Words beyond the
    // count are left to the caller. For a Vec3 key, "key 0 1 2" has 4 words where 2 + 3 = 5 are
    // needed and is refused as too short, while "key 0 1 2 ease-in" passes the count and fails
    // because ease-in is not a number.
    bool values(const std::vector<std::string_view>& t, size_t first, size_t count, ValueType type,
                std::vector<float>& out, const char* what) {
        if (t.size() < first + count) {
            return fail(std::string(what) + " needs " + std::to_string(count) + " number" + (count == 1 ? "" : "s") +
                        " for a " + valueTypeName(type));
        }
        out.assign(count, 0.0f);
        for (size_t i = 0; i < count; ++i) {
            if (!parseFloat(t[first + i], type, out[i])) {
                return fail(quoted(t[first + i]) + " is not a finite number" +
                            (timeline::ValueTypes[type].truth ? " (a " + std::string(valueTypeName(type)) + " is 0, 1, false or true)"
                                                              : std::string()));
            }
        }
        return checkValue(out, type, what);
    }

    bool checkValue(const std::vector<float>& v, ValueType type, const char* what) {
        for (float component : v) {
            // Written as a negated <= so that a NaN would fail too. The infinity that parseFloat
            // stores for a number too large is refused here, with a message about the range.
            if (!(std::fabs(component) <= MaxMagnitude)) {
                return fail(std::string(what) + " has a component beyond ±1e9; values must stay within it");
            }
        }
        if (timeline::ValueTypes[type].truth && v[0] != 0.0f && v[0] != 1.0f) {
            return fail(std::string(what) + " of a " + valueTypeName(type) + " must be 0 or 1");
        }
        if (type == timeline::Quat) {
            // The magnitude check above has run by now, so the squares reach at most 1e18 and
            // their sum stays finite in a float.
            float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
            if (!(std::fabs(length - 1.0f) <= UnitQuatTolerance)) {
                std::ostringstream s;
                s << what << " is a quaternion of length " << length << "; a rotation must have length 1";
                return fail(s.str());
            }
        }
        return true;
    }

    bool param(const std::vector<std::string_view>& t) {
        // The parameter before is complete only now that another begins. Its errors go through
        // failAt, since line_ already names the new param line.
        if (!finishParameter()) return false;
        if (t.size() < 5 || t[4] != "=") {
            return fail("expected: param <name> <type> <location|none> = <default value>");
        }
        // Filled locally and appended after the last check, so a refused param line leaves no
        // half-read entry in the output.
        Parameter p;
        p.name = std::string(t[1]);
        p.line = line_;
        // The timeline is the parameters' one home: what it describes, the shaders declare.
        if (!glslName(t[1])) return fail(quoted(t[1]) + " is not a GLSL name (letters, digits and _, not first a digit)");
        int32_t code = -1;
        // The index in the type table is itself the type's code, which the cast to ValueType below
        // depends on.
        for (int32_t type = 0; type < timeline::ValueTypeCount; ++type) {
            if (t[2] == timeline::ValueTypes[type].name) code = type;
        }
        if (code < 0) {
            std::string names;
            for (int32_t type = 0; type < timeline::ValueTypeCount; ++type) {
                names += std::string(type == 0 ? "" : type == timeline::ValueTypeCount - 1 ? " and " : ", ") +
                         timeline::ValueTypes[type].name;
            }
            return fail("unknown type " + quoted(t[2]) + "; types are " + names);
        }
        p.type = static_cast<ValueType>(code);
        if (t[3] == "none") {
            p.location = -1;
        } else {
            int64_t location = 0;
            if (!base::parseDigits(t[3], MaxDigits, location)) return fail("location " + quoted(t[3]) + " is not a number or none");
            // Compared while still 64 bits wide, so that a long number cannot wrap into a valid
            // location when it is narrowed.
            if (location > timeline::MaxLocation) {
                return fail("location " + quoted(t[3]) + " lies beyond the highest uniform location, " +
                            std::to_string(timeline::MaxLocation));
            }
            p.location = static_cast<int32_t>(location);
        }
        // The time uniform has to be excluded by name, as the range test alone does not rule it
        // out. A location of -1, for none, skips the whole test.
        if (p.location >= 0 && (p.location < UniformLocation::FirstAnimated || p.location > UniformLocation::LastAnimated ||
                                p.location == UniformLocation::Time)) {
            return fail("location " + std::to_string(p.location) + " is not one of an animated parameter; give one from " +
                        std::to_string(UniformLocation::FirstAnimated) + " to " + std::to_string(UniformLocation::LastAnimated) +
                        " but " + std::to_string(UniformLocation::Time) + " (time), or none to bake the value in");
        }
        if (findFixedUniformName(p.name)) return fail("'" + p.name + "' is a uniform every program shares (shaders/uniform_locations.h), not a parameter");
        for (const Parameter& other : out_.parameters) {
            if (other.name == p.name) {
                return fail("'" + p.name + "' is described twice (first on line " + std::to_string(other.line) + ")");
            }
            // Several parameters may have no location, so -1 does not count as a clash.
            if (p.location >= 0 && other.location == p.location) {
                return fail("location " + std::to_string(p.location) + " is already driven by '" + other.name + "'");
            }
        }
        size_t n = static_cast<size_t>(timeline::floatsPerValue(p.type));
        if (!values(t, 5, n, p.type, p.defaultValue, "the default value")) return false;
        // The default value starts at word 5. A Float takes one number, so a seventh word is
        // already one too many.
        if (t.size() > 5 + n) return fail("unexpected " + quoted(t[5 + n]) + " after the default value");
        out_.parameters.push_back(std::move(p));
        open_ = true;
        // Clears the mark that a repeat at the end of the previous parameter may have left.
        repeated_ = false;
        return true;
    }

    bool clip(const std::vector<std::string_view>& t) {
        // Checks the previous clip of this parameter for keys before a new one takes its place as
        // the last.
        if (!finishClip()) return false;
        if (!open_) return fail("a clip must follow the param it belongs to");
        Parameter& p = out_.parameters.back();
        // A parameter without a location has no uniform to drive, so its default value is all it
        // has.
        if (p.location < 0) return fail("'" + p.name + "' is baked into the shaders and cannot have clips");
        if (t.size() != 4) return fail("expected: clip <start> <end> <Step|Linear|Spline>");
        ClipSource c;
        c.line = line_;
        if (!parseTime(t[1], c.start)) return fail("clip start " + quoted(t[1]) + " is not a time (4000 or 4b)");
        if (!parseTime(t[2], c.end)) return fail("clip end " + quoted(t[2]) + " is not a time (4000 or 4b)");
        // A clip has a length of at least one MilliBeat; equal start and end are refused.
        if (!(c.start < c.end)) return fail("the clip ends at " + std::to_string(c.end) + ", not after its start");
        int32_t code = 0;
        if (!lookUp(ModeNames, t[3], code)) return fail("unknown clip mode " + quoted(t[3]) + "; modes are Step, Linear and Spline");
        c.mode = static_cast<ClipMode>(code);
        if (timeline::ValueTypes[p.type].truth && c.mode != timeline::Step) {
            return fail(std::string("a ") + valueTypeName(p.type) + " parameter can only have Step clips");
        }
        p.clips.push_back(std::move(c));
        repeated_ = false;
        return true;
    }

    bool key(const std::vector<std::string_view>& t) {
        // open_ is tested first because back() may not be called while there are no parameters.
        if (!open_ || out_.parameters.back().clips.empty()) return fail("a key must follow the clip it belongs to");
        // After a repeat the last clip is its final copy, so a key accepted here would change that
        // copy and none of the others.
        if (repeated_) return fail("a key after a repeat belongs to no clip; put it above the repeat");
        Parameter& p = out_.parameters.back();
        ClipSource& c = p.clips.back();
        if (t.size() < 2) return fail("expected: key <time> <value> [ease-in] [ease-out]");
        // The braces clear both easing flags, which the loop below sets only when their words
        // occur.
        KeySource k{};
        k.line = line_;
        if (!parseTime(t[1], k.time)) return fail("key time " + quoted(t[1]) + " is not a time (750 or 0.75b)");
        int32_t length = c.end - c.start;
        // The clip's end is inclusive: in a clip from 4000 to 8000 a key at 4000 is accepted and
        // one at 4001 is not.
        if (k.time > length) {
            return fail("key time " + std::to_string(k.time) + " lies after the clip's end (its length is " +
                        std::to_string(length) + ")");
        }
        // Key times rise strictly within a clip, so two keys cannot share a time.
        if (!c.keys.empty() && k.time <= c.keys.back().time) {
            return fail("key time " + std::to_string(k.time) + " does not come after the previous key (" +
                        std::to_string(c.keys.back().time) + ")");
        }
        size_t n = static_cast<size_t>(timeline::floatsPerValue(p.type));
        if (!values(t, 2, n, p.type, k.value, "the key value")) return false;
        // Easing words follow the value, in either order. In "key 750 1 ease-in" for a Float, n is
        // 1 and the easing starts at word 3.
        for (size_t i = 2 + n; i < t.size(); ++i) {
            if (t[i] == "ease-in") {
                k.easeIn = true;
            } else if (t[i] == "ease-out") {
                k.easeOut = true;
            } else {
                return fail("unexpected " + quoted(t[i]) + "; after the value only ease-in and ease-out may follow");
            }
        }
        c.keys.push_back(std::move(k));
        return true;
    }

    // The clip above, keys and all, again <count> more times, each one <period> after the last:
    // a pattern held over bars stays one clip in the text.
    bool repeat(const std::vector<std::string_view>& t) {
        if (!open_ || out_.parameters.back().clips.empty()) return fail("a repeat must follow the clip it repeats");
        // A clip without keys is reported here at its own line, before it can be copied.
        if (!finishClip()) return false;
        if (t.size() != 3) return fail("expected: repeat <count> <period>");
        int64_t count = 0;
        int32_t period = 0;
        if (!base::parseDigits(t[1], MaxDigits, count) || count < 1 || count > MaxRepeat) {
            return fail("repeat count " + quoted(t[1]) + " is not a number from 1 to " + std::to_string(MaxRepeat));
        }
        if (!parseTime(t[2], period) || period <= 0) return fail("repeat period " + quoted(t[2]) + " is not a time above 0");
        Parameter& p = out_.parameters.back();
        // A copy, not a reference: push_back below may move the clips and leave a reference
        // dangling. Key times are relative to the clip start, so the keys are carried over
        // unchanged. After an earlier repeat this is the last copy, and a second repeat line goes
        // on from there with its numbering back at 1.
        ClipSource c = p.clips.back();
        // Overlaps are found with all the parameter's other clips once it ends (checkOverlaps).
        for (int64_t i = 0; i < count; ++i) {
            // Added in 64 bits, so the test itself cannot overflow. The start lies below the end,
            // so testing the end covers both.
            if (static_cast<int64_t>(c.end) + period > std::numeric_limits<int32_t>::max()) {
                return fail("the repeated clip runs past the largest time");
            }
            // The shifts add up: a clip from 0 to 1000 with "repeat 3 2000" gives copies starting
            // at 2000, 4000 and 6000, numbered 1 to 3.
            c.start += period;
            c.end += period;
            c.line = line_;
            c.copy = static_cast<int32_t>(i + 1);
            p.clips.push_back(c);
        }
        repeated_ = true;
        return true;
    }

    // Answers true when there is nothing to check, so callers need not ask whether a clip exists.
    bool finishClip() {
        if (!open_ || out_.parameters.back().clips.empty()) return true;
        const ClipSource& c = out_.parameters.back().clips.back();
        if (c.keys.empty()) return failAt(c.line, "the clip has no key; give it at least one");
        return true;
    }

    // Clips may only share an end point. Sorted by start, any overlap shows between neighbours,
    // so a parameter of n clips (repeats included) is checked in n log n; the clip listed later
    // is the one reported.
    bool checkOverlaps(const Parameter& p) {
        // The place in the text: by line, then by copy number, since the copies of one repeat
        // share its line.
        const auto listed = [](const ClipSource* c) { return std::pair{c->line, c->copy}; };
        // Sorts pointers, so the clips themselves stay in the order they were written, which is
        // the order flatten stores them in.
        std::vector<const ClipSource*> byStart;
        byStart.reserve(p.clips.size());
        for (const ClipSource& c : p.clips) byStart.push_back(&c);
        std::sort(byStart.begin(), byStart.end(), [&](const ClipSource* a, const ClipSource* b) {
            return a->start != b->start ? a->start < b->start : listed(a) < listed(b);
        });
        for (size_t i = 1; i < byStart.size(); ++i) {
            const ClipSource* a = byStart[i - 1];
            const ClipSource* b = byStart[i];
            // Strictly less, so that clips from 0 to 4000 and from 4000 to 8000 pass, while a
            // second one starting at 3999 is refused.
            if (b->start < a->end) {
                if (listed(a) > listed(b)) std::swap(a, b);
                const std::string which = b->copy > 0 ? "repeat " + std::to_string(b->copy) : std::string("the clip");
                return failAt(b->line, which + " overlaps the clip of line " + std::to_string(a->line) +
                                           " (clips may only share an end point)");
            }
        }
        return true;
    }

    // Called at the next param line and at the end of the text. The clip check runs first, then
    // the overlaps, which can be judged only once the clips and their repeats are complete.
    bool finishParameter() {
        if (!finishClip()) return false;
        if (!open_) return true;
        const Parameter& p = out_.parameters.back();
        if (!checkOverlaps(p)) return false;
        // The reverse of the rule in clip: a located parameter needs a clip, one without a
        // location may have none.
        if (p.location >= 0 && p.clips.empty()) {
            return failAt(p.line, "'" + p.name + "' drives a location but has no clip; give it at least one");
        }
        open_ = false;
        return true;
    }

    const std::string& fileName_;
    TimelineSource& out_;
    SourceError& error_;
    int32_t line_ = 0;
    bool open_ = false;      // the last parameter may still receive clips
    bool repeated_ = false;  // the last clip was repeated: it takes no more keys
};

}  // namespace

std::string SourceError::text() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

const char* valueTypeName(int32_t type) {
    const timeline::ValueTypeInfo* info = timeline::valueTypeInfo(type);
    return info ? info->name : "?";
}

const char* clipModeName(int32_t mode) {
    for (const NamedCode& entry : ModeNames) {
        if (entry.code == mode) return entry.name;
    }
    return "?";
}

// Clears the parameters in `out` before reading. The file name serves for messages only; nothing
// is opened here.
bool parseTimeline(std::string_view text, const std::string& fileName, TimelineSource& out, SourceError& error) {
    return Parser(fileName, out, error).run(text);
}

bool readTimelineText(const std::string& path, std::string& text, SourceError& error) {
    std::string reason;
    if (files::readFile(path, MaxSourceBytes, text, reason) != files::ReadOutcome::Read) {
        error = {path, 0, "cannot be read (" + reason + "); check the path"};
        return false;
    }
    // Catches spaces and line ends alone. A file holding nothing but comments gets past this and
    // parses to a timeline without parameters.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = {path, 0, "is empty; a timeline source describes every shader parameter"};
        return false;
    }
    return true;
}

bool loadTimeline(const std::string& path, TimelineSource& out, SourceError& error) {
    std::string text;
    return readTimelineText(path, text, error) && parseTimeline(text, path, out, error);
}

// The three trackFirst arrays begin with 0 and gain the running total after each track, so they
// have one entry more than there are tracks, and track i covers the entries from [i] up to but not
// including [i + 1]. A first Vec3 parameter with one clip of two keys makes trackFirstKey 0, 2 and
// trackFirstValue 0, 9: three floats for the default and six for the keys.
FlatTimeline flatten(const TimelineSource& source) {
    FlatTimeline f;
    f.trackFirstClip.push_back(0);
    f.trackFirstKey.push_back(0);
    f.trackFirstValue.push_back(0);
    for (const Parameter& p : source.parameters) {
        f.tracks.push_back({p.type, p.location});
        f.names.push_back(p.name);
        // The default value leads the track's values, ahead of those of its keys, so key k of a
        // track has its value 1 + k values after the track's start.
        f.values.insert(f.values.end(), p.defaultValue.begin(), p.defaultValue.end());
        for (const ClipSource& c : p.clips) {
            // A clip carries its number of keys and not where they begin; that follows from adding
            // up the counts of the track's earlier clips.
            f.clips.push_back({c.start, c.end, c.mode, static_cast<int32_t>(c.keys.size())});
            for (const KeySource& k : c.keys) {
                f.keyTimes.push_back(k.time);
                f.keyEaseIn.push_back(k.easeIn ? 1 : 0);
                f.keyEaseOut.push_back(k.easeOut ? 1 : 0);
                f.values.insert(f.values.end(), k.value.begin(), k.value.end());
            }
        }
        f.trackFirstClip.push_back(static_cast<int32_t>(f.clips.size()));
        f.trackFirstKey.push_back(static_cast<int32_t>(f.keyTimes.size()));
        f.trackFirstValue.push_back(static_cast<int32_t>(f.values.size()));
    }
    return f;
}

timeline::Timeline FlatTimeline::view() const {
    // Filled by position, so this order has to match the fields of Timeline. The names are not
    // part of the view.
    return {static_cast<int32_t>(tracks.size()), tracks.data(), trackFirstClip.data(), clips.data(),
            trackFirstKey.data(), keyTimes.data(), keyEaseIn.data(), keyEaseOut.data(), trackFirstValue.data(),
            values.data()};
}

}  // namespace timeline_source
