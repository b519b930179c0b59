// What the pictures are drawn from: pixel-font cells, pen strokes along curves, and slanted block
// letters with an outline. Every edge that is not on the pixel grid is smoothed through coverage
// computed from the distance to the shape (one pixel wide ramp).
#pragma once

#include "base/pixel_font.h"
#include "tools/images/canvas.h"

#include <vector>

namespace images {

struct Point {
    float x = 0, y = 0;  // pixels; (0, 0) is the top-left corner of the picture
};

// Integer-aligned cells, so pixel lettering and pixel art stay sharp: each set cell of `bitmap`
// fills a cell × cell square, the top-left cell at (left, top).
void fillCells(Canvas& canvas, const Bitmap& bitmap, int32_t left, int32_t top, int32_t cell, const Colour& colour);

// A pen stroke along a polyline: full width in the middle, thinning towards both ends by
// `taper` (0 keeps the width, 0.5 ends at half width), round caps and joins.
void stroke(Canvas& canvas, const std::vector<Point>& line, float width, float taper, const Colour& colour);

// Curves as polylines for `stroke`.
std::vector<Point> smoothCurve(const std::vector<Point>& through);  // passes through every point
std::vector<Point> ellipseCurve(Point centre, float radiusX, float radiusY, float startDegrees, float turns);
std::vector<Point> spiralCurve(Point centre, float radius, float turns);
std::vector<Point> starCurve(Point centre, float outerRadius, float innerRadius, int32_t tips, float startDegrees);
std::vector<Point> zigzagCurve(Point from, Point to, int32_t teeth, float amplitude);

// Block letters: each set cell of `bitmap` is a cell × cell square, the whole word sheared so
// that its top leans right by `slant` × its height (the bottom row stays in place), filled with
// `fill` and ringed by an outline `outline` pixels wide. A `depth` other than (0, 0) gives them a
// solid body in the outline colour, as if extruded by that many pixels to the lower right.
struct BlockLetters {
    const Bitmap* bitmap;
    float cell;     // pixels per cell
    float slant;    // horizontal shift per unit of height
    float outline;  // pixels
    Colour fill;
    Colour outlineColour;
    Point depth;    // pixels, both at least 0

    float width() const;   // pixels, outline included
    float height() const;  // pixels, outline included
    // Draws with the top-left corner of the outlined, slanted box at (left, top).
    void draw(Canvas& canvas, float left, float top) const;
};

}  // namespace images
