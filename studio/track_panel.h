// The track view and the curve view laid over the picture in the heads-up's pixel font: a cell
// grid as large as the screen (studio/heads_up.h's cells), clear where the picture shows. The
// layout is plain arithmetic over the model (track_view.h), so it is tested without GL; the GL
// part is one texture the heads-up's pass draws.
#pragma once

#include "base/pixel_font.h"
#include "studio/heads_up.h"
#include "studio/track_view.h"

#include <cstdint>

namespace studio {

// Where the panel put things, in cells: for the mouse and the tests.
struct PanelLayout {
    int32_t top = 0;             // first cell row of the track rows
    int32_t rowHeight = 0;       // cells per track row
    int32_t firstRow = 0;        // MilliBeats of the first row shown
    int32_t rowLengthShown = 1;  // MilliBeats per row
    int32_t rowsShown = 0;
    int32_t firstColumn = 0;     // first model column shown
    int32_t columnsShown = 0;
    int32_t columnsLeft = 0;     // cell column of the first track column
    int32_t columnWidth = 0;     // cells
    int32_t curveLeft = -1;      // the curve view's cell columns; −1: not shown
    int32_t curveWidth = 0;
    float curveLow = 0.0f;       // the values at its left and right edges
    float curveHigh = 1.0f;

    int32_t rowTop(int32_t rowStart) const;       // cell row of a track row (MilliBeats)
    int32_t timeAt(int32_t cellRow) const;        // the row start under a cell row, snapped
    int32_t curveX(float value) const;            // cell column of a value in the curve view
    float curveValue(int32_t cellColumn) const;   // and back
};

// Lays the view out into `grid` (its columns and rows already set, as the screen in cells),
// from cell row `top` down, with the curve view of the cursor's column at the right when asked.
void layOutTrackPanel(const images::PixelFont& font, const TrackView& view, bool curve, int32_t top, TextGrid& grid,
                      PanelLayout& layout);

// The text of a key's cell: its value in at most six characters, then the clip's mode (S step,
// L linear, C spline) and its ease (< in, > out, * both).
std::string keyCellText(float value, timeline::ClipMode mode, bool easeIn, bool easeOut);

struct TrackPanel {
    TextGrid grid;
    PanelLayout layout;
    uint32_t texture = 0;  // GL_R8UI, grid-sized

    // A grid as large as a screen of width × height at the heads-up's scale.
    void create(int32_t width, int32_t height);
    void release();
};

}  // namespace studio
