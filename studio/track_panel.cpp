/*
 * Paints the track table and the curve beside it into a grid of cells, one byte per cell naming
 * its kind. layOutTrackPanel first works out the geometry, then paints from back to front, since a
 * later fill or glyph replaces what lies under it. The PanelLayout it leaves behind converts
 * between cells, times and values, and the mouse handling relies on it matching the last picture.
 * TrackPanel owns the grid and its texture; create() sizes both and needs a current GL context.
 */
#include "studio/track_panel.h"

#include "base/show_time.h"
#include "gl/gl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace studio {
namespace {

constexpr int32_t LabelCharacters = 7;   // a row's beat, "123.25" and a blank
constexpr int32_t ColumnCharacters = 9;  // a key's cell and a blank
constexpr int32_t CharacterCells = 6;    // most glyphs are five cells wide, then the spacing
constexpr const char* ComponentNames[] = {"x", "y", "z", "w"};
constexpr const char* ColourNames[] = {"r", "g", "b"};

void fill(TextGrid& grid, int32_t x, int32_t y, int32_t w, int32_t h, TextKind kind) {
    // The rectangle is clipped to the grid, so callers may pass one that runs over an edge; one
    // with no width or height paints nothing.
    const int32_t x0 = std::max(0, x), y0 = std::max(0, y);
    const int32_t x1 = std::min(grid.columns, x + w), y1 = std::min(grid.rows, y + h);
    for (int32_t j = y0; j < y1; ++j) {
        for (int32_t i = x0; i < x1; ++i) grid.cells[static_cast<size_t>(j * grid.columns + i)] = static_cast<uint8_t>(kind);
    }
}

// Text from (x, y), its top-left cell, cut at `width` cells.
void text(const images::PixelFont& font, TextGrid& grid, int32_t x, int32_t y, const std::string& s, TextKind kind,
          int32_t width) {
    const int32_t end = std::min(grid.columns, x + width);
    for (char c : s) {
        const images::Bitmap* glyph = headsUpGlyph(font, c);
        if (!glyph) continue;
        // Whole glyphs only: the first that would cross the end stops the text. A character
        // without a glyph is skipped and takes no room.
        if (x + glyph->width > end) break;
        for (int32_t j = 0; j < glyph->height; ++j) {
            for (int32_t i = 0; i < glyph->width; ++i) {
                // Rows are clipped here and the right edge above, but the left is not: x must be 0
                // or more, or cells of the row before would be painted.
                if (glyph->at(i, j) && y + j >= 0 && y + j < grid.rows) {
                    grid.cells[static_cast<size_t>((y + j) * grid.columns + x + i)] = static_cast<uint8_t>(kind);
                }
            }
        }
        x += glyph->width + font.spacing;
    }
}

// A row's beat without its unit.
std::string beatsLabel(int32_t t) {
    const std::string s = base::beatsText(t);
    return s.substr(0, s.size() - 1);
}

// A parameter's name in a column's head: without its group's word and its type's tail.
std::string shortName(const std::string& name) {
    // "camera_eye_qx_vec3" becomes "eye_qx_vec3" here and "eye" after the loop. A name without an
    // underscore is kept from its start.
    std::string s = name.substr(name.find('_') == std::string::npos ? 0 : name.find('_') + 1);
    for (const char* tail : {"_qx_float", "_qx_color", "_qx_bool", "_qx_vec2", "_qx_vec3", "_qx"}) {
        const std::string t = tail;
        // Strictly longer, so that removing the tail leaves at least one character.
        if (s.size() > t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0) {
            s.resize(s.size() - t.size());
            break;
        }
    }
    return s;
}

std::string componentName(timeline::ValueType type, int32_t component) {
    // A single value needs no suffix. For the others the component must lie within the name
    // tables: below 3 for a colour, below 4 for a vector.
    if (timeline::floatsPerValue(type) == 1) return "";
    return type == timeline::Color ? ColourNames[component] : ComponentNames[component];
}

}  // namespace

// Gives eight characters, six for the value, one for the mode and one for the easing, so cells
// line up: 0.5 in a linear clip with ease-in reads "0.5   L<".
std::string keyCellText(float value, timeline::ClipMode mode, bool easeIn, bool easeOut) {
    char s[32] = "";
    // Digits are dropped until the number fits: -0.123456 gives "-0.1235", seven characters, then
    // "-0.123", which fits.
    for (int precision = 4; precision >= 1; --precision) {
        std::snprintf(s, sizeof s, "%.*g", precision, static_cast<double>(value));
        if (std::string(s).size() <= 6) break;
    }
    // Small negative numbers can be too long even with one digit: -0.0001234 gives "-0.0001",
    // seven characters, and is written "-1e-04".
    if (std::string(s).size() > 6) std::snprintf(s, sizeof s, "%.0e", static_cast<double>(value));
    std::string cell = s;
    cell.resize(6, ' ');
    cell += mode == timeline::Step ? 'S' : mode == timeline::Linear ? 'L' : 'C';
    cell += easeIn && easeOut ? '*' : easeIn ? '<' : easeOut ? '>' : ' ';
    return cell;
}

int32_t PanelLayout::rowTop(int32_t rowStart) const {
    const int32_t length = std::max(1, rowLengthShown);
    // The division comes first and drops the remainder, so a time inside a row gives that row's
    // top.
    return top + (rowStart - firstRow) / length * rowHeight;
}

int32_t PanelLayout::timeAt(int32_t cellRow) const {
    // Cells above or below the rows count as the first or last row, so a drag cannot leave the
    // times shown. With top 20, row height 8, first row 1000 and rows of 250, cell 45 is row 3,
    // time 1750.
    const int32_t rows = std::clamp((cellRow - top) / std::max(1, rowHeight), 0, std::max(0, rowsShown - 1));
    return firstRow + rows * rowLengthShown;
}

int32_t PanelLayout::curveX(float value) const {
    // curveHigh must differ from curveLow; the padding in layOutTrackPanel sees to that. Values
    // outside the range land on the nearer edge.
    const float f = (value - curveLow) / (curveHigh - curveLow);
    return curveLeft + static_cast<int32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(curveWidth - 1)));
}

float PanelLayout::curveValue(int32_t cellColumn) const {
    // The inverse of curveX, as fine as one cell: a range of 0 to 1 over 41 cells gives steps of
    // 0.025.
    const float f = static_cast<float>(cellColumn - curveLeft) / static_cast<float>(std::max(1, curveWidth - 1));
    return curveLow + std::clamp(f, 0.0f, 1.0f) * (curveHigh - curveLow);
}

void layOutTrackPanel(const images::PixelFont& font, const TrackView& view, bool curve, int32_t top, TextGrid& grid,
                      PanelLayout& layout) {
    std::fill(grid.cells.begin(), grid.cells.end(), static_cast<uint8_t>(TextKind::Clear));
    grid.usedColumns = grid.columns;
    grid.usedRows = grid.rows;
    const int32_t lineHeight = font.height + 1;
    const int32_t length = view.rowLength();
    const std::vector<TrackColumn> columns = view.columns();
    const auto& parameters = view.edited.source.parameters;

    // Reset first, so that no curve position from an earlier drawing remains when the curve is
    // switched off.
    layout = {};
    layout.rowHeight = lineHeight;
    layout.rowLengthShown = length;
    layout.top = top + 2 * lineHeight + 1;
    // Two lines for the note and the legend, a third while an outside change is held back. The
    // foot drawn below tests the same condition, and the two must agree.
    const int32_t footer = (view.outsideText.empty() ? 2 : 3) * lineHeight + 1;
    // With 180 grid rows, top 10 and lines of 8, the rows start at 27, the foot takes 17, and 136
    // / 8 leaves 17 rows.
    layout.rowsShown = std::max(1, (grid.rows - layout.top - footer) / lineHeight);
    // The cursor's row a third of the way down, so that what comes next shows.
    layout.firstRow = std::max(0, view.row - layout.rowsShown / 3 * length);
    const int32_t labelWidth = LabelCharacters * CharacterCells;
    layout.columnWidth = ColumnCharacters * CharacterCells;
    layout.columnsLeft = labelWidth + 1;
    int32_t right = grid.columns;
    if (curve) {
        // The curve takes a quarter of the width, at least 40 cells. Of 320 cells it gets 80,
        // starting at 238, which leaves the columns the cells up to 236, room for three.
        layout.curveWidth = std::max(40, grid.columns / 4);
        layout.curveLeft = grid.columns - layout.curveWidth - 2;
        right = layout.curveLeft - 2;
    }
    layout.columnsShown = std::max(1, std::min<int32_t>(static_cast<int32_t>(columns.size()),
                                                          (right - layout.columnsLeft) / layout.columnWidth));
    // Scrolls just far enough to keep the cursor's column in view: with three shown, column 5
    // gives 3, 4 and 5.
    layout.firstColumn = view.column >= layout.columnsShown ? view.column - layout.columnsShown + 1 : 0;
    const int32_t panelRight = curve ? grid.columns : std::min(grid.columns, layout.columnsLeft + layout.columnsShown * layout.columnWidth + 1);
    const int32_t rowsBottom = layout.top + layout.rowsShown * lineHeight;
    fill(grid, 0, top, panelRight, rowsBottom + footer - top, TextKind::Band);

    // The head: what the cursor is on, then the columns' names.
    const TrackColumn* cursor = columns.empty() ? nullptr : &columns[static_cast<size_t>(std::min<size_t>(static_cast<size_t>(view.column), columns.size() - 1))];
    std::string head = "tracks";
    if (view.unsaved()) head += "  unsaved";
    if (cursor) {
        const timeline_source::Parameter& p = parameters[static_cast<size_t>(cursor->parameter)];
        const std::string component = componentName(p.type, cursor->component);
        head += "  " + p.name + (component.empty() ? "" : "." + component) + "  " + timeline_source::valueTypeName(p.type) +
                (p.location < 0 ? "  baked" : "");
    }
    head += "  row " + beatsLabel(view.row) + "b  " +
            (length < 1000 ? "1/" + std::to_string(1000 / length) + " beat"
                           : length == 1000 ? std::string("1 beat") : std::to_string(length / 1000) + " beats") + " a row";
    text(font, grid, 1, top + 1, head, TextKind::Text, panelRight - 2);
    for (int32_t i = 0; i < layout.columnsShown && layout.firstColumn + i < static_cast<int32_t>(columns.size()); ++i) {
        const TrackColumn& c = columns[static_cast<size_t>(layout.firstColumn + i)];
        const timeline_source::Parameter& p = parameters[static_cast<size_t>(c.parameter)];
        const std::string component = componentName(p.type, c.component);
        // The name is cut before the component letter is added, so the letter stays readable:
        // "position" with y becomes "positiy", seven characters.
        const std::string name = shortName(p.name).substr(0, static_cast<size_t>(ColumnCharacters - 2 - (component.empty() ? 0 : 1))) + component;
        text(font, grid, layout.columnsLeft + i * layout.columnWidth, top + 1 + lineHeight, name,
             layout.firstColumn + i == view.column ? TextKind::Text : TextKind::Dim, layout.columnWidth - CharacterCells);
    }

    // The rows: bars ruled, beats labelled, the cursor's row banded, keys with their marks.
    const int32_t blockFirst = view.marking ? std::min(view.markRow, view.row) : view.row;
    const int32_t blockLast = view.marking ? std::max(view.markRow, view.row) : view.row;
    const int32_t blockLeft = view.marking ? std::min(view.markColumn, view.column) : view.column;
    const int32_t blockRight = view.marking ? std::max(view.markColumn, view.column) : view.column;
    for (int32_t r = 0; r < layout.rowsShown; ++r) {
        const int32_t t = layout.firstRow + r * length;
        const int32_t y = layout.top + r * lineHeight;
        // The rule goes into the blank line above the row, where the cursor's band, painted next,
        // does not cover it.
        if (t % 4000 == 0) fill(grid, 0, y - 1, panelRight, 1, TextKind::Rule);
        // An exact match, so view.row must be a multiple of the row length: near the start the
        // rows count from 0, and a cursor between two of them would not be shown.
        if (t == view.row) fill(grid, 0, y, panelRight, lineHeight - 1, TextKind::Cursor);
        text(font, grid, 1, y, beatsLabel(t), t % 1000 == 0 ? TextKind::Text : TextKind::Dim, labelWidth - 2);
        for (int32_t i = 0; i < layout.columnsShown && layout.firstColumn + i < static_cast<int32_t>(columns.size()); ++i) {
            const int32_t index = layout.firstColumn + i;
            const TrackColumn& c = columns[static_cast<size_t>(index)];
            const timeline_source::Parameter& p = parameters[static_cast<size_t>(c.parameter)];
            const int32_t x = layout.columnsLeft + i * layout.columnWidth;
            const bool atCursor = t == view.row && index == view.column;
            if ((view.marking && t >= blockFirst && t <= blockLast && index >= blockLeft && index <= blockRight) || atCursor) {
                fill(grid, x - 1, y, layout.columnWidth - CharacterCells + 2, lineHeight - 1, TextKind::Marked);
            }
            if (atCursor && !view.typed.empty()) {
                // A number being typed covers the cell's key until it is entered; the key itself
                // is unchanged.
                text(font, grid, x, y, view.typed + "_", TextKind::Text, layout.columnWidth);
                continue;
            }
            if (p.location < 0) {
                // A parameter without a location has no keys to show, so its default value stands
                // in the top row and in the cursor's row.
                if (r == 0 || t == view.row) {
                    text(font, grid, x, y, keyCellText(p.defaultValue[static_cast<size_t>(c.component)], timeline::Step, false, false).substr(0, 6) + " =",
                         TextKind::Dim, layout.columnWidth);
                }
                continue;
            }
            const RowKey key = view.keyInRow(c.parameter, t);
            if (key.key) {
                std::string cell = keyCellText(key.key->value[static_cast<size_t>(c.component)], key.mode, key.key->easeIn, key.key->easeOut);
                if (key.more) cell += "+";
                text(font, grid, x, y, cell, key.copy ? TextKind::Dim : TextKind::Text, layout.columnWidth);
            } else if (timeline_source::keyAt(p, t).clip >= 0) {
                text(font, grid, x + 2 * CharacterCells, y, "|", TextKind::Dim, CharacterCells);
            }
        }
    }

    // The foot: what is typed or what the last key did, an outside edit held back, the marks.
    int32_t y = rowsBottom + 1;
    if (!view.outsideText.empty()) {
        text(font, grid, 1, y, "the file changed outside the studio: ctrl+s writes these edits over it, ctrl+r takes the file's",
             TextKind::Error, panelRight - 2);
        y += lineHeight;
    }
    text(font, grid, 1, y, view.note, view.noteIsError ? TextKind::Error : TextKind::Text, panelRight - 2);
    y += lineHeight;
    text(font, grid, 1, y, "s step  l linear  c spline  < ease-in  > ease-out  * both  | in a clip", TextKind::Dim, panelRight - 2);

    if (!curve || !cursor) return;
    // The curve of the cursor's column over the rows shown, values across, time down.
    const timeline_source::Parameter& p = parameters[static_cast<size_t>(cursor->parameter)];
    const size_t component = static_cast<size_t>(cursor->component);
    const int32_t cellRows = layout.rowsShown * lineHeight;
    std::vector<float> values(static_cast<size_t>(cellRows));
    float low = HUGE_VALF;
    float high = -HUGE_VALF;
    for (int32_t j = 0; j < cellRows; ++j) {
        const int32_t t = layout.firstRow + static_cast<int32_t>(static_cast<int64_t>(j) * length / lineHeight);
        values[static_cast<size_t>(j)] = view.valueAt(cursor->parameter, t)[component];
        low = std::min(low, values[static_cast<size_t>(j)]);
        high = std::max(high, values[static_cast<size_t>(j)]);
    }
    const float span = high - low;
    // A flat curve still needs a range, or curveX would divide by zero: a constant 20 gets 18 to
    // 22, a constant 0 gets −0.5 to 0.5. Otherwise 8% is added at each end.
    const float pad = span > 1e-6f ? span * 0.08f : std::max(0.5f, std::fabs(high) * 0.1f);
    layout.curveLow = low - pad;
    layout.curveHigh = high + pad;
    char range[64];
    std::snprintf(range, sizeof range, "%.3g", static_cast<double>(layout.curveLow));
    text(font, grid, layout.curveLeft, top + 1 + lineHeight, range, TextKind::Dim, layout.curveWidth / 2);
    std::snprintf(range, sizeof range, "%.3g", static_cast<double>(layout.curveHigh));
    const std::string highText = range;
    text(font, grid, layout.curveLeft + layout.curveWidth - static_cast<int32_t>(highText.size()) * CharacterCells, top + 1 + lineHeight,
         highText, TextKind::Dim, layout.curveWidth / 2);
    fill(grid, layout.curveLeft - 1, layout.top - 1, 1, cellRows + 1, TextKind::Rule);
    // The zero line is drawn just when zero lies inside the range; curveX would otherwise pin it
    // to an edge, where it would mislead.
    if (layout.curveLow < 0.0f && layout.curveHigh > 0.0f) fill(grid, layout.curveX(0.0f), layout.top, 1, cellRows, TextKind::Rule);
    int32_t previous = -1;
    for (int32_t j = 0; j < cellRows; ++j) {
        const int32_t x = layout.curveX(values[static_cast<size_t>(j)]);
        // Each line is filled from the previous position to the new one, so steep stretches stay
        // joined: going from 100 to 108 paints nine cells.
        const int32_t from = previous < 0 ? x : std::min(previous, x);
        const int32_t to = previous < 0 ? x : std::max(previous, x);
        fill(grid, from, layout.top + j, to - from + 1, 1, TextKind::Curve);
        previous = x;
    }
    if (p.location < 0) return;
    for (const timeline_source::ClipSource& clip : p.clips) {
        for (const timeline_source::KeySource& key : clip.keys) {
            // Key times count from their clip's start.
            const int32_t t = clip.start + key.time;
            if (t < layout.firstRow || t >= layout.firstRow + layout.rowsShown * length) continue;
            // handleMouse() finds marks with this same formula; change both together, or presses
            // will miss the marks on screen.
            const int32_t keyY = layout.top + static_cast<int32_t>(static_cast<int64_t>(t - layout.firstRow) * lineHeight / length);
            fill(grid, layout.curveX(key.value[component]) - 1, keyY - 1, 3, 3, TextKind::KeyMark);
        }
    }
}

void TrackPanel::create(int32_t width, int32_t height) {
    const int32_t scale = headsUpScale(height);
    grid.columns = std::max(1, width / scale);
    grid.rows = std::max(1, height / scale);
    grid.cells.assign(static_cast<size_t>(grid.columns * grid.rows), static_cast<uint8_t>(TextKind::Clear));
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // An integer texture, so shaders read each cell's kind as the exact number. No data is given
    // here, just the storage.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, grid.columns, grid.rows, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
    // Integer textures cannot be filtered linearly, and the default minifying filter expects
    // mipmaps, which this texture lacks; without these settings it would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void TrackPanel::release() {
    if (texture != 0) glDeleteTextures(1, &texture);
    // Zero marks the panel as gone: drawTracks() then draws nothing, and a second release()
    // deletes nothing.
    texture = 0;
}

}  // namespace studio
