// The track editor's model: the timeline source being edited, a cursor over rows of the music and
// columns of parameter components, and the edits a maker makes there with their undo history.
// Plain data without GL: the studio draws it (track_panel.h) and hands its text to the workshop,
// which compiles it as it compiles a saved file.
#pragma once

#include "timeline/source.h"
#include "timeline/source_edit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace studio {

// MilliBeats per row, from the widest zoom to the finest; a quarter beat is the default.
inline constexpr int32_t RowLengths[] = {4000, 2000, 1000, 500, 250, 125};
inline constexpr int32_t RowLengthCount = sizeof RowLengths / sizeof RowLengths[0];
inline constexpr int32_t DefaultZoom = 4;

// One column: a component of a parameter (a vector or colour has one per component).
struct TrackColumn {
    int32_t parameter;  // index into the source's parameters
    int32_t component;
};

// A key inside a row of a parameter, as the view shows it.
struct RowKey {
    int32_t time = -1;  // absolute MilliBeats; −1: no key in the row
    const timeline_source::KeySource* key = nullptr;
    timeline::ClipMode mode = timeline::Step;
    bool more = false;  // further keys share the row (a coarse zoom)
    bool copy = false;  // the key of a repeat's copy: its edit changes every copy
};

// A key of a copied block, relative to the block's first track and row.
struct CopiedKey {
    int32_t track;
    int32_t offset;  // MilliBeats
    std::vector<float> value;
    bool easeIn;
    bool easeOut;
};

// The key in a row of a parameter: the earliest inside it the evaluator shows.
RowKey keyInRow(const timeline_source::TimelineSource& source, int32_t parameter, int32_t rowStart, int32_t rowLength);

struct TrackView {
    timeline_source::EditableSource edited;  // what the picture shows
    timeline_source::FlatTimeline flat;      // `edited` flattened, for the values between keys
    std::string fileText;   // the file as last read or written: edits are unsaved while they differ
    std::string outsideText;  // the file as changed from outside while edits were unsaved; empty: none
    std::vector<std::string> undoTexts;
    std::vector<std::string> redoTexts;

    std::vector<std::string> tracks;  // names of the shown parameters, in column order
    int32_t column = 0;               // cursor column
    int32_t row = 0;                  // the cursor row's start, MilliBeats
    int32_t zoom = DefaultZoom;       // index into RowLengths
    std::string typed;                // a number being typed, taken by enter()
    bool marking = false;             // a block is marked from (markColumn, markRow) to the cursor
    int32_t markColumn = 0;
    int32_t markRow = 0;
    std::vector<CopiedKey> copied;
    std::vector<timeline::ValueType> copiedTypes;  // of the copied block's tracks
    std::string note;                 // what the last key did, or why it was refused
    bool noteIsError = false;

    // Takes a source text as read from its file, forgetting the history. False with why.
    bool open(std::string_view text, const std::string& fileName, std::string& why);
    bool unsaved() const { return edited.text != fileText; }
    int32_t rowLength() const { return RowLengths[zoom]; }
    std::vector<TrackColumn> columns() const;  // of the shown tracks the source describes
    int32_t parameterIndex(const std::string& name) const;  // −1 when not described

    // The cursor: rows are clamped to 0 … `lastTime`, columns to those shown.
    void moveRows(int32_t rows, int32_t lastTime);
    void moveColumns(int32_t columns);
    void setRowAt(int32_t time);  // the row holding `time`
    void changeZoom(int32_t finer);
    void mark(bool on);  // starts (or ends) a block at the cursor

    RowKey keyInRow(int32_t parameter, int32_t rowStart) const;
    // The parameter's value at `time` as the show evaluates it (its default when baked).
    std::vector<float> valueAt(int32_t parameter, int32_t time) const;

    // Edits at the cursor; each either changes the text (undoably) or leaves it and says why in
    // `note`. enter() takes `typed` as the value of the cursor's component.
    void type(char c);  // a digit, '.', '-' or '\b' (takes the last back)
    bool enter();
    bool step(int32_t steps);  // by a step that suits the type (a Bool toggles, a Quat turns)
    bool cycleEase();          // none, ease-in, ease-out, both
    bool cycleMode();          // the clip's: Step, Linear, Spline
    bool remove();             // the key at the cursor, or every key of the marked block
    void copy();               // the key at the cursor, or the marked block's keys
    bool paste();              // at the cursor: the first copied track onto the cursor's
    bool undo();
    bool redo();
    // The key at `from` of a column moved to `to` and given `component`'s value (a curve drag).
    bool dragKey(int32_t column, int32_t from, int32_t to, float value);

    // An outside edit of the file: taken at once without unsaved edits, held in `outsideText`
    // with them. False with why when the taken text does not parse (the picture keeps the last).
    bool fileChanged(std::string_view text, std::string& why);
    void keepFile();  // drops the unsaved edits for the outside edit (undo brings them back)
    void saved(const std::string& text);  // the text now on disk

private:
    bool take(timeline_source::EditableSource next, const char* what);  // commits an edit
    bool refuse(std::string why);
    void say(std::string what);
    bool setComponent(int32_t parameter, int32_t component, int32_t time, float value);
    std::vector<TrackColumn> blockColumns(int32_t& firstRow, int32_t& lastRow) const;
    void replaceText(const std::string& text);
    void takeFileText(timeline_source::EditableSource source);
    bool stepHistory(std::vector<std::string>& from, std::vector<std::string>& to, const char* empty,
                     const char* done);
};

// The step a value component moves by: one digit below its leading one (0.01 from 0.632, 1 from
// 10), 0.01 at 0, never below 0.001; a colour by 0.05.
float valueStep(timeline::ValueType type, float value);

// Groups of parameters to cycle through: the animated ones sharing the first word of their
// names (aman, camera, post, ...), in the order the source lists them.
std::vector<std::vector<std::string>> parameterGroups(const timeline_source::TimelineSource& source);

}  // namespace studio
