/*
 * Turns a requested change to a key, clip or default into changes of whole source lines, then
 * parses the resulting text from scratch. The editing functions find their target in the parsed
 * model, take the line numbers stored there and queue replacements, insertions and removals in an
 * `Edit`. `Edit::finish` applies the queue to a copy of the text and passes it to `readEditable`,
 * so an edit the parser refuses leaves the caller's output as it was. Model and text must belong
 * together, since the model's line numbers index spans cut from the text. Callers give absolute
 * times, while key lines hold times relative to their clip's start.
 */
#include "timeline/source_edit.h"

#include "base/line_reader.h"
#include "base/show_time.h"
#include "files/new_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace timeline_source {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Where each line lies in the text, numbered as the parser numbers them.
struct LineSpan {
    size_t begin;  // first byte
    size_t end;    // one past the last byte before its end ('\r\n' or '\n'), if any
    size_t next;   // first byte of the next line (the text's size after the last)
};

// Offsets come from subtracting pointers, which works because the reader's raw lines are views
// into `text` itself. Entry n - 1 describes line n.
std::vector<LineSpan> lineSpans(std::string_view text) {
    std::vector<LineSpan> spans;
    for (base::LineReader lines(text); lines.next();) {
        const size_t begin = static_cast<size_t>(lines.raw().data() - text.data());
        const size_t end = begin + lines.raw().size();
        // `next` stays equal to `end` only when no line end follows, and `Edit::applied` uses that
        // equality to recognise an unterminated last line.
        size_t next = end;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        spans.push_back({begin, end, next});
    }
    return spans;
}

// The line end the text uses: that of its first line, '\n' when it has none.
std::string lineEnd(std::string_view text) {
    const size_t n = text.find('\n');
    return n != std::string_view::npos && n > 0 && text[n - 1] == '\r' ? "\r\n" : "\n";
}

// One line cut into words, each with the blanks before it, and what follows the last word (the
// blanks before a comment and the comment).
struct LineWords {
    // Both vectors keep the same length; code that appends or drops a word must do the same to its
    // gap.
    std::vector<std::string> gaps;   // gaps[i] precedes words[i]; gaps[0] is the indent
    std::vector<std::string> words;
    std::string tail;                // blanks and comment after the last word

    // For "  key 750 1  # hit" the gaps are two blanks, one and one, the words are "key", "750"
    // and "1", and the tail is "  # hit". Joining the parts unchanged gives back the same bytes.
    explicit LineWords(std::string_view raw) {
        base::LineReader reader(raw);
        reader.next();
        const std::string_view code = reader.text();
        size_t i = 0;
        while (true) {
            const size_t start = i;
            while (i < code.size() && blank(code[i])) ++i;
            if (i == code.size()) {
                // The tail is cut from `raw`, not `code`, because `code` ends before the comment.
                // This relies on `code` being a prefix of `raw`, so that one offset fits both.
                tail = std::string(raw.substr(start));
                break;
            }
            gaps.emplace_back(code.substr(start, i - start));
            const size_t word = i;
            while (i < code.size() && !blank(code[i])) ++i;
            words.emplace_back(code.substr(word, i - word));
        }
    }

    // Length of the line up to the end of its last word. Callers take it before changing any word,
    // as `joined` needs the old length to work out where the comment stood.
    size_t codeLength() const {
        size_t n = 0;
        for (size_t i = 0; i < words.size(); ++i) n += gaps[i].size() + words[i].size();
        return n;
    }

    // The line again; a comment after it keeps its column where the code's new length allows.
    std::string joined(size_t oldCodeLength) const {
        std::string out;
        for (size_t i = 0; i < words.size(); ++i) out += gaps[i] + words[i];
        std::string rest = tail;
        const size_t comment = rest.find('#');
        // Only a comment set off purely by spaces is realigned. With a tab in the gap, or no gap
        // at all, the tail is put back untouched.
        const bool spaces = comment != std::string::npos && comment > 0 &&
                            rest.find_first_not_of(' ') == comment;
        if (spaces) {
            const size_t column = oldCodeLength + comment;
            // With old code of 11 bytes and two spaces, the comment starts at column 13. New code
            // of 10 bytes gets three spaces and keeps that column; new code of 14 bytes has
            // already passed it and gets a single space, so the comment never runs into the last
            // word.
            const size_t gap = column > out.size() + 1 ? column - out.size() : 1;
            rest = std::string(gap, ' ') + rest.substr(comment);
        }
        return out + rest;
    }

    // Replacing a word keeps the gap before it. An index past the end appends exactly one word
    // whatever the index is, so missing words have to be set in ascending order without skipping
    // any.
    void set(size_t i, std::string word, const char* gap = " ") {
        if (i < words.size()) {
            words[i] = std::move(word);
        } else {
            gaps.emplace_back(gap);
            words.push_back(std::move(word));
        }
    }
};

// How a time word is written: whole MilliBeats ("750"), with their unit ("750mb") or in beats
// ("0.75b").
enum class TimeStyle { Plain, MilliBeats, Beats };

TimeStyle styleOf(std::string_view word) {
    // "mb" is tested before "b", since "750mb" ends in both.
    if (word.size() > 2 && word.substr(word.size() - 2) == "mb") return TimeStyle::MilliBeats;
    if (!word.empty() && word.back() == 'b') return TimeStyle::Beats;
    return TimeStyle::Plain;
}

std::string timeText(int32_t t, TimeStyle style) {
    if (style == TimeStyle::Plain) return std::to_string(t);
    if (style == TimeStyle::MilliBeats) return std::to_string(t) + "mb";
    return base::beatsText(t);
}

// Reads a value word so that it can be compared with a float. Text that is not a number gives NaN,
// which equals nothing, so callers see it as different and rewrite the word.
float wordValue(std::string_view word) {
    float v = 0.0f;
    if (word == "true") return 1.0f;
    if (word == "false") return 0.0f;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // As the parser reads it: a number too close to 0 for a float is the float nearest to it.
        double d = 0.0;
        std::from_chars(word.data(), word.data() + word.size(), d, std::chars_format::general);
        return static_cast<float>(d);
    }
    return result.ec == std::errc{} ? v : std::nanf("");
}

// The edit under way: the input text and model, and the line changes asked for, applied at once
// from the last line up so that earlier line numbers keep their place.
struct Edit {
    // Held by reference, and `raw` returns views into its text, so the source has to outlive the
    // edit and stay unchanged while lines are being built.
    const EditableSource& in;
    std::vector<LineSpan> spans;
    std::string eol;
    struct Change {
        int32_t line;      // 1-based
        enum { Replace, Remove, InsertBefore, InsertAfter } kind;
        std::string text;  // without its line end
    };
    std::vector<Change> changes;

    explicit Edit(const EditableSource& source) : in(source), spans(lineSpans(source.text)), eol(lineEnd(source.text)) {}

    // `line` is 1-based and not range checked; it has to come from the model parsed from this same
    // text.
    std::string_view raw(int32_t line) const {
        const LineSpan& s = spans[static_cast<size_t>(line - 1)];
        return std::string_view(in.text).substr(s.begin, s.end - s.begin);
    }

    std::string applied() const {
        std::vector<Change> order = changes;
        // From the end of the text backwards; at one line, inserts after it go first.
        std::stable_sort(order.begin(), order.end(), [](const Change& a, const Change& b) {
            if (a.line != b.line) return a.line > b.line;
            return a.kind == Change::InsertAfter && b.kind != Change::InsertAfter;
        });
        std::string text = in.text;
        for (const Change& c : order) {
            const LineSpan& s = spans[static_cast<size_t>(c.line - 1)];
            switch (c.kind) {
                case Change::Replace: text.replace(s.begin, s.end - s.begin, c.text); break;
                // Erasing up to `next` takes the line end too, so no empty line remains.
                case Change::Remove: text.erase(s.begin, s.next - s.begin); break;
                case Change::InsertBefore: text.insert(s.begin, c.text + eol); break;
                case Change::InsertAfter:
                    // A last line without its end gets one before the new line.
                    text.insert(s.next, s.next == s.end ? eol + c.text : c.text + eol);
                    break;
            }
        }
        return text;
    }

    // Parses the edited text as a whole and assigns `out` only on success; otherwise `why` holds
    // the parser's message.
    bool finish(EditableSource& out, std::string& why) const {
        EditableSource result;
        if (!readEditable(applied(), in.fileName, result, why)) return false;
        out = std::move(result);
        return true;
    }
};

std::string valueWords(const std::vector<float>& value) {
    std::string s;
    for (float v : value) {
        if (!s.empty()) s += ' ';
        s += numberText(v);
    }
    return s;
}

// A key line rewritten with a new time, value and flags; words that keep their meaning keep
// their spelling.
std::string keyLine(std::string_view raw, const KeySource& old, int32_t time, TimeStyle newStyle,
                    const std::vector<float>& value, bool easeIn, bool easeOut) {
    LineWords line(raw);
    const size_t oldLength = line.codeLength();
    if (time != old.time || line.words.size() < 2) line.set(1, timeText(time, line.words.size() > 1 ? styleOf(line.words[1]) : newStyle));
    for (size_t i = 0; i < value.size(); ++i) {
        const size_t w = 2 + i;
        // The sign bit is compared as well because 0 and -0 are equal under ==, and a change
        // between them would otherwise be lost.
        if (w < line.words.size() && wordValue(line.words[w]) == value[i] &&
            std::signbit(wordValue(line.words[w])) == std::signbit(value[i])) {
            continue;
        }
        line.set(w, numberText(value[i]));
    }
    if (easeIn != old.easeIn || easeOut != old.easeOut) {
        // Cutting both vectors back to the last component drops the old flags, and the wanted ones
        // are then appended in a fixed order. When neither flag changes, the words after the value
        // are left alone.
        line.words.resize(2 + value.size());
        line.gaps.resize(2 + value.size());
        if (easeIn) line.set(line.words.size(), "ease-in");
        if (easeOut) line.set(line.words.size(), "ease-out");
    }
    return line.joined(oldLength);
}

std::string indentOf(std::string_view raw) {
    const size_t n = raw.find_first_not_of(" \t");
    return std::string(raw.substr(0, n == std::string_view::npos ? raw.size() : n));
}

// The clip as written: a repeat's copies stand for the clip above their repeat line.
int32_t writtenClip(const Parameter& p, int32_t clip) { return clip - p.clips[static_cast<size_t>(clip)].copy; }

// Also the bounds check for the index: the key and clip functions call it, directly or through
// `findKey`, before they index the parameter list.
bool findParameter(const EditableSource& in, int32_t parameter, std::string& why) {
    if (parameter < 0 || static_cast<size_t>(parameter) >= in.source.parameters.size()) {
        why = "no such parameter";
        return false;
    }
    if (in.source.parameters[static_cast<size_t>(parameter)].location < 0) {
        why = "'" + in.source.parameters[static_cast<size_t>(parameter)].name +
              "' is baked into the shaders (location none); it has no keys to edit";
        return false;
    }
    return true;
}

// The key at `time` as written (its clip and key indices), or false with why there is none.
bool findKey(const EditableSource& in, int32_t parameter, int32_t time, int32_t& clip, int32_t& key, std::string& why) {
    if (!findParameter(in, parameter, why)) return false;
    const Parameter& p = in.source.parameters[static_cast<size_t>(parameter)];
    const KeyAt at = keyAt(p, time);
    if (at.key < 0) {
        why = "no key of '" + p.name + "' at " + timeText(time, TimeStyle::Beats);
        return false;
    }
    // The clip index is mapped back to the written clip while the key index is kept, which relies
    // on a copy listing the same keys in the same order.
    clip = writtenClip(p, at.clip);
    key = at.key;
    return true;
}

// The line after which a new line of the parameter goes: its last written line.
int32_t lastLineOf(const Parameter& p) {
    int32_t last = p.line;
    for (const ClipSource& c : p.clips) {
        last = std::max(last, c.line);
        for (const KeySource& k : c.keys) last = std::max(last, k.line);
    }
    return last;
}

}  // namespace

// `out` is assigned only after a successful parse, so a failure leaves its previous contents
// intact.
bool readEditable(std::string_view text, const std::string& fileName, EditableSource& out, std::string& why) {
    SourceError error;
    EditableSource result{fileName, std::string(text), {}};
    if (!parseTimeline(result.text, fileName, result.source, error)) {
        why = error.text();
        return false;
    }
    out = std::move(result);
    return true;
}

std::string numberText(float value) {
    char buffer[32];
    // Without a precision argument, `to_chars` writes the shortest text that reads back as the
    // same float, which fits in 32 bytes. It adds no terminating zero, so the string is built from
    // the returned end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

KeyAt keyAt(const Parameter& p, int32_t time) {
    KeyAt at;
    for (size_t c = 0; c < p.clips.size(); ++c) {
        const ClipSource& clip = p.clips[c];
        // Both ends are inclusive, so adjoining clips can share a time. With clips 0 to 1000 and
        // 1000 to 2000 and a key only at the start of the second, time 1000 returns the second
        // clip and its key 0; with no key there at all, it returns the first clip.
        if (time < clip.start || time > clip.end) continue;
        if (at.clip < 0) at.clip = static_cast<int32_t>(c);
        for (size_t k = 0; k < clip.keys.size(); ++k) {
            if (clip.start + clip.keys[k].time == time) return {static_cast<int32_t>(c), static_cast<int32_t>(k)};
        }
    }
    return at;
}

bool setKey(const EditableSource& in, int32_t parameter, int32_t time, const std::vector<float>& value,
            EditableSource& out, std::string& why) {
    if (!findParameter(in, parameter, why)) return false;
    const Parameter& p = in.source.parameters[static_cast<size_t>(parameter)];
    if (value.size() != static_cast<size_t>(timeline::floatsPerValue(p.type))) {
        why = "a " + std::string(valueTypeName(p.type)) + " has " + std::to_string(timeline::floatsPerValue(p.type)) +
              " components";
        return false;
    }
    if (time < 0) {
        why = "a key cannot come before the start";
        return false;
    }
    Edit edit(in);
    // Three cases follow: a key exactly at the time is rewritten, a time inside a clip gets a new
    // key line in that clip, and a time outside all clips extends a clip or starts a new one.
    const KeyAt at = keyAt(p, time);
    if (at.key >= 0) {
        const ClipSource& clip = p.clips[static_cast<size_t>(writtenClip(p, at.clip))];
        const KeySource& k = clip.keys[static_cast<size_t>(at.key)];
        edit.changes.push_back({k.line, Edit::Change::Replace,
                                keyLine(edit.raw(k.line), k, k.time, TimeStyle::Plain, value, k.easeIn, k.easeOut)});
        return edit.finish(out, why);
    }
    if (at.clip >= 0) {
        // Into the clip as written, between the keys around the time.
        const ClipSource& shown = p.clips[static_cast<size_t>(at.clip)];
        const ClipSource& clip = p.clips[static_cast<size_t>(writtenClip(p, at.clip))];
        // The offset is taken from the clip actually hit, while the line goes under the written
        // one. For a copy starting at 4000, time 4750 becomes a key at 750 in the written clip.
        const int32_t relative = time - shown.start;
        size_t next = 0;
        while (next < clip.keys.size() && clip.keys[next].time < relative) ++next;
        // With keys at 0, 500 and 1000, a new key at 750 goes before the line of key 1000; one
        // later than every key goes after the last line. The neighbour also supplies indent and
        // time style. A clip is expected to hold at least one key, or `next - 1` would wrap
        // around.
        const KeySource& sibling = clip.keys[next < clip.keys.size() ? next : next - 1];
        const std::string_view siblingRaw = edit.raw(sibling.line);
        const LineWords words(siblingRaw);
        const TimeStyle style = words.words.size() > 1 ? styleOf(words.words[1]) : TimeStyle::Plain;
        const std::string line = indentOf(siblingRaw) + "key " + timeText(relative, style) + " " + valueWords(value);
        edit.changes.push_back({sibling.line, next < clip.keys.size() ? Edit::Change::InsertBefore : Edit::Change::InsertAfter, line});
        return edit.finish(out, why);
    }
    // Outside every clip: the clip ending last before the time reaches out to it when it is
    // written as such (neither a repeat's copy nor repeated); otherwise a clip of its own holds the value up to the
    // next clip.
    const ClipSource* before = nullptr;
    const ClipSource* after = nullptr;
    for (const ClipSource& c : p.clips) {
        if (c.end < time && (!before || c.end > before->end)) before = &c;
        if (c.start > time && (!after || c.start < after->start)) after = &c;
    }
    // A repeated clip is followed directly by its first copy, so looking at the next entry is
    // enough. Stretching such a clip would change its copies as well.
    const bool repeated = before && before + 1 < p.clips.data() + p.clips.size() && (before + 1)->copy > 0;
    if (before && before->copy == 0 && !repeated) {
        LineWords clipLine(edit.raw(before->line));
        const size_t oldLength = clipLine.codeLength();
        // Word 2 of a clip line is its end. For a clip from 1000 to 2000 and a new key at 2500,
        // the end becomes 2500 and the added key line says 1500.
        if (clipLine.words.size() > 2) clipLine.set(2, timeText(time, styleOf(clipLine.words[2])));
        edit.changes.push_back({before->line, Edit::Change::Replace, clipLine.joined(oldLength)});
        const KeySource& last = before->keys.back();
        const std::string_view lastRaw = edit.raw(last.line);
        const LineWords words(lastRaw);
        const TimeStyle style = words.words.size() > 1 ? styleOf(words.words[1]) : TimeStyle::Plain;
        edit.changes.push_back({last.line, Edit::Change::InsertAfter,
                                indentOf(lastRaw) + "key " + timeText(time - before->start, style) + " " + valueWords(value)});
        return edit.finish(out, why);
    }
    // These indents and plain MilliBeats serve a parameter without clips; otherwise the first clip
    // and its first key set the pattern.
    std::string clipIndent = "  ";
    std::string keyIndent = "    ";
    TimeStyle style = TimeStyle::Plain;
    if (!p.clips.empty()) {
        const std::string_view clipRaw = edit.raw(p.clips.front().line);
        clipIndent = indentOf(clipRaw);
        keyIndent = indentOf(edit.raw(p.clips.front().keys.front().line));
        const LineWords words(clipRaw);
        if (words.words.size() > 1) style = styleOf(words.words[1]);
    }
    // The new clip ends exactly where the next one starts, or lasts 1000 MilliBeats, one beat,
    // when none follows. Its lines go below all the parameter's existing ones, even when its time
    // comes before theirs.
    const int32_t end = after ? after->start : time + 1000;
    const int32_t last = lastLineOf(p);
    edit.changes.push_back({last, Edit::Change::InsertAfter,
                            keyIndent + "key 0 " + valueWords(value)});
    // Both go right after the same line, each in front of what went there before: the key first.
    edit.changes.push_back({last, Edit::Change::InsertAfter,
                            clipIndent + "clip " + timeText(time, style) + " " + timeText(end, style) + " Step"});
    return edit.finish(out, why);
}

bool setKeyEase(const EditableSource& in, int32_t parameter, int32_t time, bool easeIn, bool easeOut,
                EditableSource& out, std::string& why) {
    int32_t clip = 0;
    int32_t key = 0;
    if (!findKey(in, parameter, time, clip, key, why)) return false;
    const KeySource& k = in.source.parameters[static_cast<size_t>(parameter)].clips[static_cast<size_t>(clip)].keys[static_cast<size_t>(key)];
    Edit edit(in);
    // Passing the key's own time and value makes `keyLine` keep those words as spelled and touch
    // only the flags.
    edit.changes.push_back({k.line, Edit::Change::Replace, keyLine(edit.raw(k.line), k, k.time, TimeStyle::Plain, k.value, easeIn, easeOut)});
    return edit.finish(out, why);
}

bool setClipMode(const EditableSource& in, int32_t parameter, int32_t time, timeline::ClipMode mode,
                 EditableSource& out, std::string& why) {
    if (!findParameter(in, parameter, why)) return false;
    const Parameter& p = in.source.parameters[static_cast<size_t>(parameter)];
    // Any time within the clip will do; no key has to be there. On a copy, the written clip's mode
    // is changed.
    const KeyAt at = keyAt(p, time);
    if (at.clip < 0) {
        why = "no clip of '" + p.name + "' at " + timeText(time, TimeStyle::Beats);
        return false;
    }
    const ClipSource& clip = p.clips[static_cast<size_t>(writtenClip(p, at.clip))];
    Edit edit(in);
    LineWords line(edit.raw(clip.line));
    const size_t oldLength = line.codeLength();
    // The mode is word 3, after "clip", start and end. A clip line with just those three words
    // gets it appended.
    line.set(3, clipModeName(mode));
    edit.changes.push_back({clip.line, Edit::Change::Replace, line.joined(oldLength)});
    return edit.finish(out, why);
}

bool removeKey(const EditableSource& in, int32_t parameter, int32_t time, EditableSource& out, std::string& why) {
    int32_t clip = 0;
    int32_t key = 0;
    if (!findKey(in, parameter, time, clip, key, why)) return false;
    const Parameter& p = in.source.parameters[static_cast<size_t>(parameter)];
    const ClipSource& c = p.clips[static_cast<size_t>(clip)];
    Edit edit(in);
    edit.changes.push_back({c.keys[static_cast<size_t>(key)].line, Edit::Change::Remove, ""});
    // A clip may not stay behind without keys, so its own line goes too. One repeat line stands
    // for all the copies, so the line of the first copy is the only other one to remove.
    if (c.keys.size() == 1) {
        edit.changes.push_back({c.line, Edit::Change::Remove, ""});
        const size_t copy = static_cast<size_t>(clip) + 1;
        if (copy < p.clips.size() && p.clips[copy].copy > 0) edit.changes.push_back({p.clips[copy].line, Edit::Change::Remove, ""});
    }
    return edit.finish(out, why);
}

bool moveKey(const EditableSource& in, int32_t parameter, int32_t from, int32_t to, EditableSource& out,
             std::string& why) {
    int32_t clip = 0;
    int32_t key = 0;
    if (!findKey(in, parameter, from, clip, key, why)) return false;
    if (from == to) {
        out = in;
        return true;
    }
    const Parameter& p = in.source.parameters[static_cast<size_t>(parameter)];
    // `findKey` returns only the written clip, so the clip shown at `from` is looked up again:
    // `to` is measured from the start of the copy the caller pointed at.
    const ClipSource& shown = p.clips[static_cast<size_t>(keyAt(p, from).clip)];
    const ClipSource& c = p.clips[static_cast<size_t>(clip)];
    const KeySource& k = c.keys[static_cast<size_t>(key)];
    const int32_t relative = to - shown.start;
    // Both bounds are exclusive. Without an earlier key, -1 admits 0, the clip's start; without a
    // later one, length + 1 admits the clip's end. In a clip from 1000 to 3000 with keys at 0, 500
    // and 2000, the middle key can move to 1 through 1999, which is 1001 through 2999 in absolute
    // time.
    const int32_t low = key > 0 ? c.keys[static_cast<size_t>(key - 1)].time : -1;
    const int32_t high = static_cast<size_t>(key) + 1 < c.keys.size() ? c.keys[static_cast<size_t>(key + 1)].time : c.end - c.start + 1;
    if (relative <= low || relative >= high) {
        why = "a key moves within its clip, between the keys beside it";
        return false;
    }
    Edit edit(in);
    edit.changes.push_back({k.line, Edit::Change::Replace, keyLine(edit.raw(k.line), k, relative, TimeStyle::Plain, k.value, k.easeIn, k.easeOut)});
    return edit.finish(out, why);
}

bool setDefault(const EditableSource& in, int32_t parameter, const std::vector<float>& value, EditableSource& out,
                std::string& why) {
    // Only the index is checked here, not through `findParameter`, because that refuses parameters
    // without a uniform location and their default can be edited.
    if (parameter < 0 || static_cast<size_t>(parameter) >= in.source.parameters.size()) {
        why = "no such parameter";
        return false;
    }
    const Parameter& p = in.source.parameters[static_cast<size_t>(parameter)];
    Edit edit(in);
    LineWords line(edit.raw(p.line));
    const size_t oldLength = line.codeLength();
    for (size_t i = 0; i < value.size(); ++i) {
        // The default's components start at word 5 of the parameter line. As in `keyLine`, words
        // that already read as the wanted value keep their spelling.
        const size_t w = 5 + i;
        if (w < line.words.size() && wordValue(line.words[w]) == value[i] &&
            std::signbit(wordValue(line.words[w])) == std::signbit(value[i])) {
            continue;
        }
        line.set(w, numberText(value[i]));
    }
    edit.changes.push_back({p.line, Edit::Change::Replace, line.joined(oldLength)});
    return edit.finish(out, why);
}

bool saveTimeline(const std::filesystem::path& path, std::string_view text, SourceError& error) {
    // The parsed model is used only as a check and then dropped; what gets written is `text`
    // itself, byte for byte.
    TimelineSource checked;
    if (!parseTimeline(text, path.string(), checked, error)) return false;
    std::string reason;
    if (!files::replaceFile(path, text, reason)) {
        // A failed write concerns no particular line of the source, so the line number is given as
        // 0.
        error = {path.string(), 0, "cannot be written (" + reason + "); the edits are kept, save again"};
        return false;
    }
    return true;
}

}  // namespace timeline_source
