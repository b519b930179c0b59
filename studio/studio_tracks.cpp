// The studio's track view and curve view: keys, mouse, saving and outside edits of the timeline.
// An edit changes the model's text; the workshop then compiles that text as it compiles a saved
// file, so the picture shows the edit with the show's own evaluation.
#include "studio/studio.h"

#include "files/new_file.h"
#include "platform/platform.h"
#include "studio/show_schedule.h"
#include "timeline/source_edit.h"

#include <algorithm>
#include <cstdio>

namespace studio {
namespace {

constexpr int32_t DragReach = 3;  // cells around a key's mark that pick it up
constexpr int32_t DragDeadZone = 2;  // cells a drag moves before it changes that coordinate

}  // namespace

void Studio::openTracks() {
    tracks.setRowAt(frameTime());
    // Text already loaded is kept, so edits survive hiding and showing the view; just the cursor
    // moves to the current time.
    if (!tracks.edited.text.empty()) return;
    std::string text;
    std::string why;
    timeline_source::SourceError error;
    const bool readable = timeline_source::readTimelineText(workshop.timelinePath, text, error);
    // The file on disk is tried first. If it cannot be read or opened, the last good timeline text
    // stands in, and the view reports an error when that fails too.
    if (!(readable && tracks.open(text, workshop.timelinePath, why)) &&
        !(workshop.hasTimeline && tracks.open(workshop.goodTimelineText, workshop.timelinePath, why))) {
        tracks.note = "the track view waits for a timeline that reads: " + (readable ? why : error.text());
        tracks.noteIsError = true;
        return;
    }
    if (!options.tracks.empty()) {
        showGroup(-1);
        for (const std::string& name : options.tracks) {
            // Checked after showGroup, whose own note would otherwise replace this one. An unknown
            // name does not stop the others; with several, the last one is named.
            if (tracks.parameterIndex(name) < 0) {
                tracks.note = "--tracks: the timeline has no parameter '" + name + "'";
                tracks.noteIsError = true;
            }
        }
    } else {
        showGroup(0);
    }
}

void Studio::showGroup(int32_t group) {
    const std::vector<std::vector<std::string>> groups = parameterGroups(tracks.edited.source);
    const int32_t count = static_cast<int32_t>(groups.size());
    const bool listed = !options.tracks.empty();
    if (count == 0 && !listed) return;
    // The --tracks list is group −1, before the first.
    const int32_t first = listed ? -1 : 0;
    // Stepping wraps at both ends. With three groups and a --tracks list the order is −1, 0, 1, 2:
    // one past 2 gives −1, and one before −1 gives 2. Without a list, one before 0 gives 2.
    if (group < first) group = count - 1;
    if (group >= count) group = first;
    trackGroup = group;
    tracks.tracks = group < 0 ? options.tracks : groups[static_cast<size_t>(group)];
    tracks.column = 0;
    tracks.marking = false;
    // The group is named after the part of its first parameter before the underscore, so
    // "fog_density" gives "group fog".
    tracks.note = group < 0 ? "the tracks asked for" : "group " + tracks.tracks.front().substr(0, tracks.tracks.front().find('_'));
    tracks.noteIsError = false;
}

void Studio::trackEdited() {
    // The workshop gets a pointer to the view's text, not a copy, so it sees later edits too.
    // Null, once nothing is unsaved, leaves it to the file. Must be set before reloadSources(),
    // which compiles by it.
    workshop.editedTimeline = tracks.unsaved() ? &tracks.edited.text : nullptr;
    const int64_t start = platform::nowMilliseconds();
    const ReloadResult result = reloadSources();
    if (result.timelineSwapped) {
        std::fprintf(stderr, "demo-studio: %s; the timeline compiled in %d ms.\n", tracks.note.c_str(),
                     static_cast<int32_t>(platform::nowMilliseconds() - start));
    }
}

void Studio::saveTracks() {
    if (tracks.edited.text.empty()) return;
    std::string disk;
    timeline_source::SourceError error;
    const bool readable = timeline_source::readTimelineText(workshop.timelinePath, disk, error);
    // A change from outside since the view read the file is never written over unasked.
    if (readable && disk != tracks.fileText && tracks.outsideText.empty()) {
        tracks.outsideText = disk;
        tracks.note = "not saved: the file changed outside the studio";
        tracks.noteIsError = true;
        std::fprintf(stderr, "demo-studio: %s changed outside the studio; Ctrl+S again writes the track view's edits over it, "
                     "Ctrl+R takes the file's.\n", workshop.timelinePath.c_str());
        return;
    }
    // While an outside text is held back, a save goes ahead even with nothing unsaved, because the
    // file differs from the view.
    if (!tracks.unsaved() && tracks.outsideText.empty()) {
        tracks.note = "nothing to save";
        tracks.noteIsError = false;
        return;
    }
    const std::string text = tracks.edited.text;
    if (!timeline_source::saveTimeline(workshop.timelinePath, text, error)) {
        const std::string message = error.text();
        // Also put among the workshop's errors, so that it shows on screen. The edits stay in the
        // view, and a later Ctrl+S can try again.
        workshop.error += message + "\n";
        tracks.note = "not saved: " + message;
        tracks.noteIsError = true;
        std::fprintf(stderr, "demo-studio: not saved; %s\n", message.c_str());
        return;
    }
    tracks.saved(text);
    // The file now holds the same text, so later reloads can read it from there.
    workshop.editedTimeline = nullptr;
    tracks.note = "saved";
    tracks.noteIsError = false;
    std::fprintf(stderr, "demo-studio: saved %s.\n", workshop.timelinePath.c_str());
}

void Studio::timelineFileChanged() {
    if (tracks.edited.text.empty()) return;
    std::string text;
    timeline_source::SourceError error;
    if (!timeline_source::readTimelineText(workshop.timelinePath, text, error)) return;
    // Remembers whether an outside text was already waiting, so the same one is not announced
    // again at each change notice; a different text is.
    const bool held = !tracks.outsideText.empty();
    std::string why;
    // A text that does not read leaves the view as it was; the reload names its fault.
    tracks.fileChanged(text, why);
    if (!tracks.outsideText.empty() && (!held || tracks.outsideText != text)) {
        tracks.note = "the file changed outside the studio";
        tracks.noteIsError = true;
        std::fprintf(stderr, "demo-studio: %s changed outside the studio while the track view holds unsaved edits; "
                     "Ctrl+S writes the edits over it, Ctrl+R takes the file's.\n", workshop.timelinePath.c_str());
    }
    // fileChanged may have taken the file's text or kept the edits, so the choice of what to
    // compile is made afresh for the reload that follows in frame().
    workshop.editedTimeline = tracks.unsaved() ? &tracks.edited.text : nullptr;
}

bool Studio::handleTrackKey(platform::KeyPress press) {
    using platform::Key;
    if (press.key == Key::Character && press.character == 't' && !press.control) {
        tracksShown = !tracksShown;
        if (tracksShown) openTracks();
        return true;
    }
    // Returning false passes the key on to the transport. While the view is hidden, or has no
    // text, that holds for everything but T.
    if (!tracksShown || tracks.edited.text.empty()) return false;
    bool moved = false;
    bool edited = false;
    // A page is one bar: with a Bar of 4000 and rows of 250 it moves 16 rows. Rows longer than a
    // bar would give 0, hence at least one.
    const int32_t barRows = std::max(1, Bar / tracks.rowLength());
    switch (press.key) {
        case Key::Up:
        case Key::Down: {
            const int32_t direction = press.key == Key::Up ? -1 : 1;
            if (press.control) {
                // Up raises the value and Down lowers it, so the direction is negated: Ctrl+Up
                // steps by 1, Ctrl+Shift+Up by 10.
                edited = tracks.step(-direction * (press.shift ? 10 : 1));
                break;
            }
            // Shift going down or up starts or ends the block before the cursor moves, so a new
            // block begins at the cell being left.
            if (press.shift != tracks.marking) tracks.mark(press.shift);
            tracks.moveRows(direction, ShowEnd);
            moved = true;
            break;
        }
        case Key::Left:
        case Key::Right:
            if (press.shift != tracks.marking) tracks.mark(press.shift);
            tracks.moveColumns(press.key == Key::Left ? -1 : 1);
            break;
        case Key::PageUp:
        case Key::PageDown:
            tracks.moveRows(press.key == Key::PageUp ? -barRows : barRows, ShowEnd);
            moved = true;
            break;
        case Key::Home:
            tracks.row = 0;
            moved = true;
            break;
        case Key::Enter: edited = tracks.enter(); break;
        case Key::Delete: edited = tracks.remove(); break;
        case Key::Backspace: tracks.type('\b'); break;
        case Key::Character: {
            const char c = press.character;
            if (press.control) {
                if (c == 'z') edited = press.shift ? tracks.redo() : tracks.undo();
                else if (c == 'y') edited = tracks.redo();
                else if (c == 'c') tracks.copy();
                else if (c == 'v') edited = tracks.paste();
                else if (c == 's') saveTracks();
                else if (c == 'r') {
                    tracks.keepFile();
                    // Counts as an edit, so that trackEdited() compiles the text the view now
                    // holds.
                    edited = true;
                } else {
                    return false;
                }
            } else if ((c >= '0' && c <= '9') || c == '.' || c == '-') {
                tracks.type(c);
            } else if (c == 'i') {
                edited = press.shift ? tracks.cycleMode() : tracks.cycleEase();
            } else if (c == 'g') {
                showGroup(trackGroup + (press.shift ? -1 : 1));
            } else if (c == 'z') {
                tracks.changeZoom(press.shift ? -1 : 1);
            } else if (c == 'c') {
                curveShown = !curveShown;
            } else {
                return false;
            }
            break;
        }
        default: return false;  // Space, L and H keep their meaning
    }
    // While paused the playhead follows the cursor. While playing it does not, since frame() sets
    // the row from the playhead anyway.
    if (moved && paused()) seekTo(tracks.row);
    if (edited) trackEdited();
    return true;
}

void Studio::handleMouse(const platform::MouseEvent& event) {
    if (!tracksShown || !curveShown || tracks.edited.text.empty()) return;
    // Mouse positions come in pixels and the layout is in cells: at scale 3, pixel 100 is cell 33.
    const int32_t scale = headsUpScale(options.height);
    const int32_t x = event.x / scale;
    const int32_t y = event.y / scale;
    const PanelLayout& layout = trackPanel.layout;
    const std::vector<TrackColumn> columns = tracks.columns();
    // The layout is the one drawTracks() last made, so a press is matched against the marks as
    // they stand on screen.
    if (layout.curveLeft < 0 || columns.empty()) return;
    const TrackColumn column = columns[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(tracks.column), columns.size() - 1))];
    const timeline_source::Parameter& p = tracks.edited.source.parameters[static_cast<size_t>(column.parameter)];
    if (event.kind == platform::MouseEvent::Press) {
        // The key whose mark lies nearest, within reach.
        int32_t best = DragReach + 1;
        for (const timeline_source::ClipSource& clip : p.clips) {
            for (const timeline_source::KeySource& key : clip.keys) {
                const int32_t t = clip.start + key.time;
                if (t < layout.firstRow || t >= layout.firstRow + layout.rowsShown * layout.rowLengthShown) continue;
                const int32_t keyY = layout.top + static_cast<int32_t>(static_cast<int64_t>(t - layout.firstRow) * layout.rowHeight / layout.rowLengthShown);
                const int32_t keyX = layout.curveX(key.value[static_cast<size_t>(column.component)]);
                // The larger of the two distances makes the reach a square: a mark 3 cells across
                // and 2 down is hit, one 4 cells away is not. Of equally near keys the first found
                // wins.
                const int32_t d = std::max(std::abs(keyX - x), std::abs(keyY - y));
                if (d < best) {
                    best = d;
                    drag = {true, tracks.column, t, x, y, x, y};
                }
            }
        }
        return;
    }
    // Movement with the button held just updates the position for drawTracks(); the timeline
    // changes on release, so a drag is one edit and one compile.
    if (!drag.on) return;
    drag.x = x;
    drag.y = y;
    if (event.kind != platform::MouseEvent::Release) return;
    drag.on = false;
    const timeline_source::KeyAt at = timeline_source::keyAt(p, drag.from);
    // The key may have gone between press and release, through an edit or an outside change; the
    // drag is then dropped.
    if (at.key < 0) return;
    const float original = p.clips[static_cast<size_t>(at.clip)].keys[static_cast<size_t>(at.key)].value[static_cast<size_t>(column.component)];
    // Each direction has its own dead zone. A press at cell 40 let go at 41 keeps the exact
    // original value instead of the rounded one a cell stands for, so a key can be moved in time
    // alone.
    const float value = std::abs(x - drag.pressX) < DragDeadZone ? original : layout.curveValue(x);
    const int32_t to = std::abs(y - drag.pressY) < DragDeadZone ? drag.from : layout.timeAt(y);
    if (tracks.dragKey(drag.column, drag.from, to, value)) {
        // The cursor goes to the start of the row that holds the key: with rows of 250, a key at
        // 1130 puts it at 1000.
        tracks.row = to / tracks.rowLength() * tracks.rowLength();
        trackEdited();
    }
}

void Studio::keepUnsavedTracks() {
    // With nothing unsaved, an .unsaved file from an earlier run is left as it is.
    if (tracks.edited.text.empty() || !tracks.unsaved()) return;
    // Quitting is one key away from the view's: its edits go beside the file, not over it.
    const std::string kept = workshop.timelinePath + ".unsaved";
    std::string reason;
    if (files::replaceFile(kept, tracks.edited.text, reason)) {
        std::fprintf(stderr, "demo-studio: the track view's unsaved edits are kept in %s; copy it over %s to keep them.\n",
                     kept.c_str(), workshop.timelinePath.c_str());
    } else {
        std::fprintf(stderr, "demo-studio: the track view's unsaved edits are lost: %s cannot be written (%s).\n", kept.c_str(),
                     reason.c_str());
    }
}

void Studio::drawTracks(int32_t top) {
    if (!tracksShown || trackPanel.texture == 0) return;
    layOutTrackPanel(headsUp.font, tracks, curveShown, top, trackPanel.grid, trackPanel.layout);
    if (drag.on) {
        // Where the key goes when the button is let go.
        for (int32_t j = drag.y - 1; j <= drag.y + 1; ++j) {
            for (int32_t i = drag.x - 1; i <= drag.x + 1; ++i) {
                // The pointer can leave the panel during a drag, so each cell of the 3 by 3 mark
                // is checked before it is written.
                if (i >= 0 && j >= 0 && i < trackPanel.grid.columns && j < trackPanel.grid.rows) {
                    trackPanel.grid.cells[static_cast<size_t>(j * trackPanel.grid.columns + i)] = static_cast<uint8_t>(TextKind::KeyMark);
                }
            }
        }
    }
    headsUp.drawGrid(trackPanel.texture, trackPanel.grid, options.width, options.height);
}

}  // namespace studio
