/*
 * Edits a timeline source through a cursor of rows and parameter components. An edit resolves the
 * cursor with columns() and keyInRow(), has a timeline_source function build a changed
 * EditableSource beside the current one, and hands that to take(), which commits it with one undo
 * entry; a failure on the way ends in refuse() and leaves the model's source as it was. `edited`
 * and `flat` must change together, since keys are read from the first and values between keys from
 * the second. The history holds whole texts, so undo and redo parse again instead of reversing
 * single operations. Unsaved edits are found by comparing the edited text with fileText, which
 * decides whether an outside change is taken at once or held.
 */
#include "studio/track_view.h"

#include "timeline/evaluate.h"
#include "timeline/vector.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace studio {
namespace {

using timeline_source::EditableSource;
using timeline_source::Parameter;

constexpr size_t MaxUndo = 1000;           // texts kept for undo: far more than a session's edits
constexpr float QuatStepDegrees = 5.0f;    // a rotation's step about the column's axis
constexpr float ColorStep = 0.05f;
// Characters type() accepts into `typed`; further ones are ignored.
constexpr size_t MaxTyped = 16;

// Receives what the evaluator sends and keeps a copy, so valueAt() can return the value after the
// call. A second send would replace the first.
struct ValueSink final : timeline::UniformSink {
    std::vector<float> value;
    void send(int32_t, int32_t count, const float* c) override { value.assign(c, c + count); }
};

// Succeeds only when the whole text is one finite number. The pointer check refuses trailing
// characters, and a lone "-" or ".", which type() lets through while a number is begun, fails
// here. from_chars ignores the locale, so the decimal point is '.' everywhere.
bool parseNumber(const std::string& s, float& out) {
    if (s.empty()) return false;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), out, std::chars_format::general);
    return result.ec == std::errc{} && result.ptr == s.data() + s.size() && std::isfinite(out);
}

const char* easeName(bool in, bool out) {
    return in && out ? "ease-in ease-out" : in ? "ease-in" : out ? "ease-out" : "no ease";
}

}  // namespace

// The power of ten below the value's leading digit: for 0.632 log10 is about -0.2, its floor -1,
// and the step 10^-2 = 0.01. For 0.005 the same sum gives 0.0001, which is raised to 0.001. The
// negated comparison sends NaN the way of zero, so log10 sees neither.
float valueStep(timeline::ValueType type, float value) {
    if (type == timeline::Color) return ColorStep;
    const float magnitude = std::fabs(value);
    if (!(magnitude > 0.0f)) return 0.01f;
    const float leading = std::floor(std::log10(magnitude));
    return std::max(0.001f, std::pow(10.0f, leading - 1.0f));
}

// prefixes[i] names groups[i], so both grow together. A name without '_' is its own prefix,
// because find() then yields npos and substr() takes it all. Listing camera_a, post_b, camera_c
// gives {camera_a, camera_c} and {post_b}. Parameters with a negative location are baked and take
// no keys, so they are left out.
std::vector<std::vector<std::string>> parameterGroups(const timeline_source::TimelineSource& source) {
    std::vector<std::string> prefixes;
    std::vector<std::vector<std::string>> groups;
    for (const Parameter& p : source.parameters) {
        if (p.location < 0) continue;
        const std::string prefix = p.name.substr(0, p.name.find('_'));
        const auto at = std::find(prefixes.begin(), prefixes.end(), prefix);
        if (at == prefixes.end()) {
            prefixes.push_back(prefix);
            groups.push_back({p.name});
        } else {
            groups[static_cast<size_t>(at - prefixes.begin())].push_back(p.name);
        }
    }
    return groups;
}

// Parses into a local first, so a text that fails leaves the model and its history untouched.
// fileText is taken from the parsed source's own text, which makes unsaved() false right after
// opening. The cursor, the shown tracks and the copied block stay.
bool TrackView::open(std::string_view text, const std::string& fileName, std::string& why) {
    EditableSource source;
    if (!timeline_source::readEditable(text, fileName, source, why)) return false;
    edited = std::move(source);
    flat = timeline_source::flatten(edited.source);
    fileText = edited.text;
    outsideText.clear();
    undoTexts.clear();
    redoTexts.clear();
    return true;
}

// Tracks are remembered by name and looked up here when needed, because a new text may list its
// parameters in another order.
int32_t TrackView::parameterIndex(const std::string& name) const {
    for (size_t i = 0; i < edited.source.parameters.size(); ++i) {
        if (edited.source.parameters[i].name == name) return static_cast<int32_t>(i);
    }
    return -1;
}

// Built anew on each call from the current source. A three-component parameter p gives (p,0),
// (p,1), (p,2), side by side, which blockColumns() and paste() rely on to fold columns back into
// parameters. Names the source does not describe are skipped, so the list can shrink under the
// cursor; the edits therefore clamp `column` before indexing.
std::vector<TrackColumn> TrackView::columns() const {
    std::vector<TrackColumn> out;
    for (const std::string& name : tracks) {
        const int32_t p = parameterIndex(name);
        if (p < 0) continue;
        const int32_t n = timeline::floatsPerValue(edited.source.parameters[static_cast<size_t>(p)].type);
        for (int32_t c = 0; c < n; ++c) out.push_back({p, c});
    }
    return out;
}

// Computes in 64 bits so that a large jump cannot overflow before the clamp. The upper bound is
// the start of the row holding lastTime: with 9900 and rows of 250 it is 39 * 250 = 9750. lastTime
// must not be negative, as clamp needs its bounds in order.
void TrackView::moveRows(int32_t rows, int32_t lastTime) {
    const int64_t next = static_cast<int64_t>(row) + static_cast<int64_t>(rows) * rowLength();
    row = static_cast<int32_t>(std::clamp<int64_t>(next, 0, lastTime / rowLength() * rowLength()));
}

// With no columns the cursor rests at 0, since count - 1 would be an upper bound below the lower
// one.
void TrackView::moveColumns(int32_t n) {
    const int32_t count = static_cast<int32_t>(columns().size());
    column = count == 0 ? 0 : std::clamp(column + n, 0, count - 1);
}

// Integer division drops the part inside the row: 1130 with rows of 250 becomes 4 * 250 = 1000.
// Negative times go to row 0.
void TrackView::setRowAt(int32_t time) { row = std::max(0, time) / rowLength() * rowLength(); }

void TrackView::changeZoom(int32_t finer) {
    zoom = std::clamp(zoom + finer, 0, RowLengthCount - 1);
    // The old row start may lie inside a coarser row: 750 becomes 500 when rows grow from 250 to
    // 500. Going finer leaves it in place, because each row length divides the coarser ones.
    setRowAt(row);
}

// The corner is stored when marking ends too, which does no harm: blockColumns() reads it only
// while `marking` is set.
void TrackView::mark(bool on) {
    marking = on;
    markColumn = column;
    markRow = row;
}

// The row is half open, so a key on the boundary belongs to the later row alone. The result points
// into `source` and is valid only until that source is changed or replaced. An index outside the
// parameters gives the empty result, with time -1 and no key.
RowKey keyInRow(const timeline_source::TimelineSource& source, int32_t parameter, int32_t rowStart, int32_t rowLength) {
    RowKey found;
    if (parameter < 0 || static_cast<size_t>(parameter) >= source.parameters.size()) return found;
    const Parameter& p = source.parameters[static_cast<size_t>(parameter)];
    const int32_t rowEnd = rowStart + rowLength;
    for (const timeline_source::ClipSource& clip : p.clips) {
        for (const timeline_source::KeySource& key : clip.keys) {
            const int32_t t = clip.start + key.time;
            if (t < rowStart || t >= rowEnd) continue;
            // At a boundary two clips share, the key the evaluator shows.
            const timeline_source::KeyAt at = timeline_source::keyAt(p, t);
            // Compares addresses, not contents: the key counts only if the clip keyAt() picks at
            // this time is the very clip being scanned.
            if (&p.clips[static_cast<size_t>(at.clip)] != &clip) continue;
            // A second key in the row sets `more`, whichever comes first; the earlier of the two
            // is kept, so the order of the clips does not matter.
            if (found.time >= 0) {
                found.more = true;
                if (t >= found.time) continue;
            }
            found.time = t;
            found.key = &key;
            found.mode = clip.mode;
            found.copy = clip.copy > 0;
        }
    }
    return found;
}

RowKey TrackView::keyInRow(int32_t parameter, int32_t rowStart) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return studio::keyInRow(edited.source, parameter, rowStart, rowLength());
}

// Reads `flat`, so it is right only while `flat` matches `edited`. The parameter index must be
// valid; it is not checked here. Times before the start are evaluated at 0.
std::vector<float> TrackView::valueAt(int32_t parameter, int32_t time) const {
    const Parameter& p = edited.source.parameters[static_cast<size_t>(parameter)];
    if (p.location < 0) return p.defaultValue;
    ValueSink sink;
    timeline::evaluateTrack(flat.view(), parameter, std::max(0, time), sink);
    return sink.value;
}

void TrackView::say(std::string what) {
    note = std::move(what);
    noteIsError = false;
}

// Returns false so that an edit can report and leave in one statement.
bool TrackView::refuse(std::string why) {
    note = std::move(why);
    noteIsError = true;
    return false;
}

// The common end of the edits. An unchanged text adds no undo entry and keeps the redo texts, so a
// key press without effect costs no history. Otherwise the old text is moved out before `edited`
// is overwritten, redo is dropped because it continued from the old text, and `flat` is rebuilt.
// Beyond MaxUndo the oldest text goes first.
bool TrackView::take(EditableSource next, const char* what) {
    if (next.text == edited.text) {
        say(std::string(what) + ": no change");
        return true;
    }
    undoTexts.push_back(std::move(edited.text));
    if (undoTexts.size() > MaxUndo) undoTexts.erase(undoTexts.begin());
    redoTexts.clear();
    edited = std::move(next);
    flat = timeline_source::flatten(edited.source);
    say(what);
    return true;
}

// Leaves both histories alone, as stepHistory() has already moved the texts between them.
void TrackView::replaceText(const std::string& text) {
    std::string why;
    EditableSource source;
    // Every text in the history parsed when it was made.
    if (timeline_source::readEditable(text, edited.fileName, source, why)) {
        edited = std::move(source);
        flat = timeline_source::flatten(edited.source);
    }
}

void TrackView::type(char c) {
    if (c == '\b') {
        if (!typed.empty()) typed.pop_back();
        return;
    }
    // Admits a minus only at the front and one decimal point, so "-1.5" can be typed; other
    // characters are dropped without a note.
    const bool fits = (c >= '0' && c <= '9') || (c == '.' && typed.find('.') == std::string::npos) ||
                      (c == '-' && typed.empty());
    if (fits && typed.size() < MaxTyped) typed += c;
}

// Edits the key the row shows, at that key's own time: with rows of 250, row 1000 and a key at
// 1100, the key at 1100 changes and none is added at 1000. Without a key, the value evaluated at
// the row start supplies the other components, so a new key alters only the one given.
bool TrackView::setComponent(int32_t parameter, int32_t component, int32_t time, float value) {
    const Parameter& p = edited.source.parameters[static_cast<size_t>(parameter)];
    const RowKey at = keyInRow(parameter, time);
    const int32_t keyTime = at.time >= 0 ? at.time : time;
    std::vector<float> v = at.key ? at.key->value : valueAt(parameter, keyTime);
    v[static_cast<size_t>(component)] = value;
    if (p.type == timeline::Quat) {
        // A rotation stays one: the other components make room for the new one.
        const timeline::Quaternion q = timeline::normalize({v[0], v[1], v[2], v[3]});
        v = {q.x, q.y, q.z, q.w};
    }
    EditableSource next;
    std::string why;
    // A baked parameter has its default rewritten, for which the time plays no part.
    const bool ok = p.location < 0 ? timeline_source::setDefault(edited, parameter, v, next, why)
                                   : timeline_source::setKey(edited, parameter, keyTime, v, next, why);
    if (!ok) return refuse(why);
    return take(std::move(next), at.key ? "key set" : p.location < 0 ? "baked value set" : "key added");
}

bool TrackView::enter() {
    const std::vector<TrackColumn> cols = columns();
    // The typed text is taken and cleared before any check, so a refused number has to be typed
    // again.
    const std::string text = std::move(typed);
    typed.clear();
    if (cols.empty()) return refuse("no track shown");
    float value = 0.0f;
    if (!parseNumber(text, value)) return refuse(text.empty() ? "type a number, then Enter" : "'" + text + "' is not a number");
    // The cursor may lie past the last column after the shown tracks changed; it then acts on the
    // last one.
    const TrackColumn c = cols[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(column), cols.size() - 1))];
    return setComponent(c.parameter, c.component, row, value);
}

bool TrackView::step(int32_t steps) {
    const std::vector<TrackColumn> cols = columns();
    if (cols.empty()) return refuse("no track shown");
    const TrackColumn c = cols[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(column), cols.size() - 1))];
    const Parameter& p = edited.source.parameters[static_cast<size_t>(c.parameter)];
    const RowKey at = keyInRow(c.parameter, row);
    std::vector<float> v = at.key ? at.key->value : valueAt(c.parameter, row);
    const float current = v[static_cast<size_t>(c.component)];
    // Toggles once whatever the number or sign of the steps.
    if (p.type == timeline::Bool) return setComponent(c.parameter, 0, row, current != 0.0f ? 0.0f : 1.0f);
    if (p.type == timeline::Quat) {
        if (c.component == 3) return refuse("a rotation turns about x, y or z: step one of those columns");
        // q' = r q with r the turn about the column's axis.
        const float half = 0.5f * QuatStepDegrees * static_cast<float>(steps) * 3.14159265f / 180.0f;
        float axis[3] = {0, 0, 0};
        axis[c.component] = std::sin(half);
        const timeline::Quaternion r{axis[0], axis[1], axis[2], std::cos(half)};
        const timeline::Quaternion q{v[0], v[1], v[2], v[3]};
        // The product with r on the left turns about the fixed axis after q, not about an axis
        // carried along by q. Normalizing keeps rounding errors from building up over many steps.
        // All four components change, so the key is set here directly and not through
        // setComponent().
        const timeline::Quaternion t = timeline::normalize({r.w * q.x + r.x * q.w + r.y * q.z - r.z * q.y,
                                                            r.w * q.y - r.x * q.z + r.y * q.w + r.z * q.x,
                                                            r.w * q.z + r.x * q.y - r.y * q.x + r.z * q.w,
                                                            r.w * q.w - r.x * q.x - r.y * q.y - r.z * q.z});
        v = {t.x, t.y, t.z, t.w};
        EditableSource next;
        std::string why;
        const int32_t keyTime = at.time >= 0 ? at.time : row;
        if (!timeline_source::setKey(edited, c.parameter, keyTime, v, next, why)) return refuse(why);
        return take(std::move(next), at.key ? "key turned" : "key added");
    }
    // From 0.632 with two steps: the unit is 0.01, the sum 0.652, and rounding to the unit gives
    // 0.65. The unit comes from the value before the step, so a step across a power of ten still
    // has the old size.
    const float stepped = current + valueStep(p.type, current) * static_cast<float>(steps);
    // Rounded to the step, so that repeated steps keep a short spelling.
    const float unit = valueStep(p.type, current);
    const float rounded = std::round(stepped / unit) * unit;
    return setComponent(c.parameter, c.component, row, std::fabs(rounded - stepped) < unit * 0.5f ? rounded : stepped);
}

bool TrackView::cycleEase() {
    const std::vector<TrackColumn> cols = columns();
    if (cols.empty()) return refuse("no track shown");
    const TrackColumn c = cols[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(column), cols.size() - 1))];
    const RowKey at = keyInRow(c.parameter, row);
    if (!at.key) return refuse("no key in this row to ease");
    // none → ease-in → ease-out → both → none
    const int32_t state = (at.key->easeIn ? 1 : 0) + (at.key->easeOut ? 2 : 0);
    const int32_t next = (state + 1) % 4;
    EditableSource out;
    std::string why;
    // Uses the key's own time, since the key may lie anywhere in the row.
    if (!timeline_source::setKeyEase(edited, c.parameter, at.time, (next & 1) != 0, (next & 2) != 0, out, why)) return refuse(why);
    return take(std::move(out), easeName((next & 1) != 0, (next & 2) != 0));
}

bool TrackView::cycleMode() {
    const std::vector<TrackColumn> cols = columns();
    if (cols.empty()) return refuse("no track shown");
    const TrackColumn c = cols[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(column), cols.size() - 1))];
    const Parameter& p = edited.source.parameters[static_cast<size_t>(c.parameter)];
    // Looks up the clip at the row's start, so the row needs no key of its own. Every key of that
    // clip is affected, as the mode belongs to the clip.
    const timeline_source::KeyAt at = timeline_source::keyAt(p, row);
    if (at.clip < 0) return refuse("no clip at this row");
    // Relies on the modes being numbered 0 to 2 in the order they cycle.
    const timeline::ClipMode mode = static_cast<timeline::ClipMode>((p.clips[static_cast<size_t>(at.clip)].mode + 1) % 3);
    EditableSource out;
    std::string why;
    if (!timeline_source::setClipMode(edited, c.parameter, row, mode, out, why)) return refuse(why);
    // The temporary string lives until take() returns, and take() copies the text into the note.
    return take(std::move(out), (std::string("clip ") + timeline_source::clipModeName(mode)).c_str());
}

// Gives one entry per parameter touched, with component 0, and the first and last row starts of
// the block; without a mark that is the cursor's cell. The corners are sorted, so a block can be
// marked in any direction. With no columns the row outputs are not written, so callers must
// initialize them.
std::vector<TrackColumn> TrackView::blockColumns(int32_t& firstRow, int32_t& lastRow) const {
    const std::vector<TrackColumn> cols = columns();
    std::vector<TrackColumn> out;
    if (cols.empty()) return out;
    const int32_t last = static_cast<int32_t>(cols.size()) - 1;
    const int32_t a = std::clamp(marking ? std::min(markColumn, column) : column, 0, last);
    const int32_t b = std::clamp(marking ? std::max(markColumn, column) : column, 0, last);
    firstRow = marking ? std::min(markRow, row) : row;
    lastRow = marking ? std::max(markRow, row) : row;
    // Whole parameters: a block's keys carry all their components.
    for (int32_t i = a; i <= b; ++i) {
        // Comparing with the last entry is enough, because a parameter's components are adjacent
        // in columns().
        if (out.empty() || out.back().parameter != cols[static_cast<size_t>(i)].parameter) out.push_back({cols[static_cast<size_t>(i)].parameter, 0});
    }
    return out;
}

bool TrackView::remove() {
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    const std::vector<TrackColumn> block = blockColumns(firstRow, lastRow);
    // Removals pile up in a working copy, so a refusal halfway leaves the edited source whole and
    // one undo restores the full block.
    EditableSource next = edited;
    int32_t removed = 0;
    for (const TrackColumn& c : block) {
        for (int32_t r = lastRow; r >= firstRow; r -= rowLength()) {
            // Every key in the row, the latest first.
            while (true) {
                // Searches `next`, not `edited`, and does so again after each removal, as the key
                // pointer found before belongs to a source that has been replaced.
                const RowKey at = studio::keyInRow(next.source, c.parameter, r, rowLength());
                if (!at.key) break;
                EditableSource scratch;
                std::string why;
                if (!timeline_source::removeKey(next, c.parameter, at.time, scratch, why)) return refuse(why);
                next = std::move(scratch);
                ++removed;
            }
        }
    }
    if (removed == 0) return refuse(marking ? "no key in the block" : "no key in this row");
    marking = false;
    return take(std::move(next), removed == 1 ? "key removed" : "keys removed");
}

// Records each key's track as a position in the block and its time from the first row: with
// firstRow 1000, a key at 1250 gets offset 250. Values are copied, so the block outlives later
// edits of the source.
void TrackView::copy() {
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    const std::vector<TrackColumn> block = blockColumns(firstRow, lastRow);
    copied.clear();
    copiedTypes.clear();
    for (size_t i = 0; i < block.size(); ++i) {
        const Parameter& p = edited.source.parameters[static_cast<size_t>(block[i].parameter)];
        // Recorded for tracks without keys too, so the block keeps its width and paste() can match
        // track to track.
        copiedTypes.push_back(p.type);
        for (const timeline_source::ClipSource& clip : p.clips) {
            for (const timeline_source::KeySource& key : clip.keys) {
                const int32_t t = clip.start + key.time;
                // The last row counts in full, hence the added row length.
                if (t < firstRow || t >= lastRow + rowLength()) continue;
                // A shared boundary shows one key: the one the evaluator picks.
                if (&p.clips[static_cast<size_t>(timeline_source::keyAt(p, t).clip)] != &clip) continue;
                copied.push_back({static_cast<int32_t>(i), t - firstRow, key.value, key.easeIn, key.easeOut});
            }
        }
    }
    marking = false;
    say(std::to_string(copied.size()) + (copied.size() == 1 ? " key copied" : " keys copied"));
}

bool TrackView::paste() {
    if (copiedTypes.empty()) return refuse("nothing copied");
    const std::vector<TrackColumn> cols = columns();
    if (cols.empty()) return refuse("no track shown");
    std::vector<int32_t> targets;
    // Starts at the cursor's column, but targets are whole parameters: with the cursor on a
    // vector's second component, that vector is still the first target.
    for (size_t i = static_cast<size_t>(std::min<size_t>(static_cast<size_t>(column), cols.size() - 1)); i < cols.size(); ++i) {
        if (targets.empty() || targets.back() != cols[i].parameter) targets.push_back(cols[i].parameter);
    }
    if (targets.size() < copiedTypes.size()) return refuse("the block needs " + std::to_string(copiedTypes.size()) + " tracks from the cursor");
    // The target tracks are checked before the first key is set, so a mismatch is reported without
    // building anything.
    for (size_t i = 0; i < copiedTypes.size(); ++i) {
        const Parameter& p = edited.source.parameters[static_cast<size_t>(targets[i])];
        if (p.type != copiedTypes[i]) {
            return refuse("the block's " + std::string(timeline_source::valueTypeName(copiedTypes[i])) + " track does not fit '" +
                          p.name + "', a " + timeline_source::valueTypeName(p.type));
        }
        if (p.location < 0) return refuse("'" + p.name + "' is baked into the shaders; it takes no keys");
    }
    EditableSource next = edited;
    // Sets the keys at the cursor row plus their offsets: offset 250 pasted at row 4000 lands at
    // 4250. Keys already there at other times are not cleared first. The chain of copies is
    // committed once, as one undo step.
    for (const CopiedKey& k : copied) {
        EditableSource scratch;
        std::string why;
        const int32_t parameter = targets[static_cast<size_t>(k.track)];
        const int32_t t = row + k.offset;
        if (!timeline_source::setKey(next, parameter, t, k.value, scratch, why)) return refuse(why);
        // setKey() is given no ease, so the key is looked up again in the new source and its ease
        // set only where it differs from the copied one.
        const timeline_source::KeyAt at = timeline_source::keyAt(scratch.source.parameters[static_cast<size_t>(parameter)], t);
        const timeline_source::ClipSource& clip = scratch.source.parameters[static_cast<size_t>(parameter)].clips[static_cast<size_t>(at.clip)];
        const timeline_source::KeySource& key = clip.keys[static_cast<size_t>(at.key)];
        if (key.easeIn != k.easeIn || key.easeOut != k.easeOut) {
            EditableSource eased;
            if (!timeline_source::setKeyEase(scratch, parameter, t, k.easeIn, k.easeOut, eased, why)) return refuse(why);
            scratch = std::move(eased);
        }
        next = std::move(scratch);
    }
    return take(std::move(next), copied.size() == 1 ? "key pasted" : "keys pasted");
}

// Undo and redo are one move: the newest text of one history replaces the edited text, which goes
// onto the other.
bool TrackView::stepHistory(std::vector<std::string>& from, std::vector<std::string>& to, const char* empty,
                            const char* done) {
    if (from.empty()) return refuse(empty);
    // The current text is copied, not moved, because replaceText() leaves `edited` in place if
    // parsing fails.
    to.push_back(edited.text);
    const std::string text = std::move(from.back());
    from.pop_back();
    replaceText(text);
    say(done);
    return true;
}

bool TrackView::undo() { return stepHistory(undoTexts, redoTexts, "nothing to undo", "undone"); }

bool TrackView::redo() { return stepHistory(redoTexts, undoTexts, "nothing to redo", "redone"); }

bool TrackView::dragKey(int32_t col, int32_t from, int32_t to, float value) {
    const std::vector<TrackColumn> cols = columns();
    if (col < 0 || static_cast<size_t>(col) >= cols.size()) return refuse("no such column");
    const TrackColumn c = cols[static_cast<size_t>(col)];
    const Parameter& p = edited.source.parameters[static_cast<size_t>(c.parameter)];
    const timeline_source::KeyAt at = timeline_source::keyAt(p, from);
    if (at.key < 0) return refuse("no key there to drag");
    // The value is read before the move, since `p` describes the source in which the key is still
    // at `from`.
    std::vector<float> v = p.clips[static_cast<size_t>(at.clip)].keys[static_cast<size_t>(at.key)].value;
    v[static_cast<size_t>(c.component)] = value;
    // A dragged Bool switches at the middle of its range: 0.4 gives 0, 0.5 gives 1.
    if (p.type == timeline::Bool) v[0] = value >= 0.5f ? 1.0f : 0.0f;
    if (p.type == timeline::Quat) {
        const timeline::Quaternion q = timeline::normalize({v[0], v[1], v[2], v[3]});
        v = {q.x, q.y, q.z, q.w};
    }
    EditableSource moved;
    std::string why;
    // Moving and setting build two sources in turn, and only the second is committed, so a drag is
    // one undo step and a failed second half leaves the key where it was.
    if (!timeline_source::moveKey(edited, c.parameter, from, to, moved, why)) return refuse(why);
    EditableSource next;
    if (!timeline_source::setKey(moved, c.parameter, to, v, next, why)) return refuse(why);
    return take(std::move(next), "key dragged");
}

bool TrackView::fileChanged(std::string_view text, std::string& why) {
    // The file matches what was last read or written, as after our own save, so there is nothing
    // to take, and an outside text held earlier is out of date.
    if (text == fileText) {
        outsideText.clear();
        return true;
    }
    if (unsaved()) {
        // Held without parsing; keepFile() parses it if the maker chooses it, so true here does
        // not mean the text is valid.
        outsideText = std::string(text);
        return true;
    }
    EditableSource source;
    if (!timeline_source::readEditable(text, edited.fileName, source, why)) return false;
    takeFileText(std::move(source));
    return true;
}

// The file's text becomes the edited one; it joins the history, so undo goes back past it.
void TrackView::takeFileText(EditableSource source) {
    undoTexts.push_back(std::move(edited.text));
    redoTexts.clear();
    edited = std::move(source);
    flat = timeline_source::flatten(edited.source);
    // Makes unsaved() false for now; undoing past this point makes it true again, as the text then
    // differs from the file.
    fileText = edited.text;
    outsideText.clear();
}

void TrackView::keepFile() {
    // An empty text stands for no outside edit, so there is nothing to switch to.
    if (outsideText.empty()) return;
    std::string why;
    EditableSource source;
    if (!timeline_source::readEditable(outsideText, edited.fileName, source, why)) {
        // A broken outside edit is the maker's to finish first; the edits stay meanwhile.
        refuse(why + "; fix the file, or save to keep the edits");
        return;
    }
    // Clears outsideText as well, so a second call does nothing.
    takeFileText(std::move(source));
    say("took the file's version; undo brings the edits back");
}

// Takes the written text as an argument, so edits made after it was handed over for writing still
// count as unsaved. The undo history stays.
void TrackView::saved(const std::string& text) {
    fileText = text;
    outsideText.clear();
}

}  // namespace studio
