/*
 * Draws pixel cells, tapered pen strokes and slanted block letters onto a Canvas, and computes the
 * point lists for the curves. The curve functions only return points; stroke() then turns such a
 * list into paint. Strokes and letter outlines work alike: for each pixel centre they find how far
 * the shape is and turn that into one coverage, so overlapping parts are not blended twice.
 * Painting goes through Canvas::over, so the order of the calls decides what lies on top.
 */
#include "tools/images/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace images {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Distance from p to the segment a-b, and where along it (0 at a, 1 at b) the closest point lies.
float segmentDistance(Point p, Point a, Point b, float& along) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float length2 = dx * dx + dy * dy;
    // A segment of length 0 counts as its point a. For a = (0,0), b = (10,0) and p = (13,4), along
    // is 1.3 cut to 1 and the distance is 5.
    along = length2 > 0.0f ? clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2) : 0.0f;
    float cx = a.x + along * dx - p.x, cy = a.y + along * dy - p.y;
    return std::sqrt(cx * cx + cy * cy);
}

// The pixels that can be touched, as a half-open box cut to the canvas; hence the + 1 at the far
// ends. Points from x = 10 to 20 with margin 5 give 5 to 26.
PixelBox boundsOf(const std::vector<Point>& points, float margin, const Canvas& canvas) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Point p : points) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {std::max(0, static_cast<int32_t>(std::floor(x0 - margin))),
            std::max(0, static_cast<int32_t>(std::floor(y0 - margin))),
            std::min(canvas.width(), static_cast<int32_t>(std::ceil(x1 + margin)) + 1),
            std::min(canvas.height(), static_cast<int32_t>(std::ceil(y1 + margin)) + 1)};
}

}  // namespace

// left and top are canvas pixels, cell the side of a square. The squares don't overlap, so a
// translucent colour is laid once per pixel.
void fillCells(Canvas& canvas, const Bitmap& bitmap, int32_t left, int32_t top, int32_t cell, const Colour& colour) {
    for (int32_t cy = 0; cy < bitmap.height; ++cy) {
        for (int32_t cx = 0; cx < bitmap.width; ++cx) {
            if (!bitmap.at(cx, cy)) continue;
            for (int32_t y = 0; y < cell; ++y) {
                for (int32_t x = 0; x < cell; ++x) canvas.over(left + cx * cell + x, top + cy * cell + y, colour, 1.0f);
            }
        }
    }
}

// taper is the share of the width that depends on the position along the line: width 10 and taper
// 0.4 give a radius of 3 at the start and 5 halfway. Measuring by arc length and not by point
// index keeps this even when the points are unevenly spaced.
void stroke(Canvas& canvas, const std::vector<Point>& line, float width, float taper, const Colour& colour) {
    if (line.empty()) return;
    std::vector<Point> path = line;
    if (path.size() == 1) path.push_back(path[0]);  // a dot
    // Arc length at each point, for the taper.
    std::vector<float> arc(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); ++i) {
        arc[i] = arc[i - 1] + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    }
    // Keeps the division in radiusAt finite for a dot, whose length is 0.
    const float total = std::max(arc.back(), 1e-3f);
    auto radiusAt = [&](float s) {
        float ends = std::sin(Pi * clamp01(s / total));  // 0 at both ends, 1 in the middle
        return 0.5f * width * (1.0f - taper + taper * std::sqrt(ends));
    };
    const PixelBox box = boundsOf(path, width + 2.0f, canvas);
    for (int32_t y = box.y0; y < box.y1; ++y) {
        for (int32_t x = box.x0; x < box.x1; ++x) {
            Point p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // One coverage for the whole stroke, so joints and crossings are not laid twice.
            float coverage = 0.0f;
            for (size_t i = 0; i + 1 < path.size(); ++i) {
                float along = 0.0f;
                float d = segmentDistance(p, path[i], path[i + 1], along);
                if (d > width) continue;
                float radius = radiusAt(arc[i] + along * (arc[i + 1] - arc[i]));
                // The edge fades over one pixel, centred on the radius: with radius 5, a pixel at
                // distance 5 gets 0.5 and one at 5.5 gets 0.
                coverage = std::max(coverage, clamp01(radius + 0.5f - d));
            }
            canvas.over(x, y, colour, coverage);
        }
    }
}

// Lays a Catmull-Rom spline through the points, so the curve meets each one. Every span gives its
// start and 15 steps between; its end is the start of the next, and the last point is added after
// the loop. Four points give 3 * 16 + 1 = 49. With fewer than 3 there is nothing to bend.
std::vector<Point> smoothCurve(const std::vector<Point>& through) {
    if (through.size() < 3) return through;
    constexpr int Steps = 16;  // per span
    std::vector<Point> out;
    for (size_t i = 0; i + 1 < through.size(); ++i) {
        // The end spans lack an outer neighbour, so the end point is used twice.
        Point p0 = through[i == 0 ? 0 : i - 1], p1 = through[i], p2 = through[i + 1];
        Point p3 = through[std::min(i + 2, through.size() - 1)];
        for (int s = 0; s < Steps; ++s) {
            float t = static_cast<float>(s) / Steps, t2 = t * t, t3 = t2 * t;
            auto catmullRom = [&](float a, float b, float c, float d) {
                return 0.5f * (2.0f * b + (c - a) * t + (2.0f * a - 5.0f * b + 4.0f * c - d) * t2 +
                               (3.0f * b - a - 3.0f * c + d) * t3);
            };
            out.push_back({catmullRom(p0.x, p1.x, p2.x, p3.x), catmullRom(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(through.back());
    return out;
}

// Takes 96 steps a turn, at least 8. Angles start at the right and, as y runs down, grow clockwise
// on the picture; negative turns run the other way. A full turn gives 97 points, the last closing
// the curve.
std::vector<Point> ellipseCurve(Point centre, float radiusX, float radiusY, float startDegrees, float turns) {
    const int steps = std::max(8, static_cast<int>(std::ceil(96.0f * std::abs(turns))));
    std::vector<Point> out;
    for (int i = 0; i <= steps; ++i) {
        float angle = (startDegrees / 180.0f + 2.0f * turns * static_cast<float>(i) / static_cast<float>(steps)) * Pi;
        out.push_back({centre.x + radiusX * std::cos(angle), centre.y + radiusY * std::sin(angle)});
    }
    return out;
}

// Radius and angle grow together from the centre: with radius 40 and 2 turns, the point halfway
// has made one turn at distance 20.
std::vector<Point> spiralCurve(Point centre, float radius, float turns) {
    const int steps = std::max(8, static_cast<int>(std::ceil(96.0f * turns)));
    std::vector<Point> out;
    for (int i = 0; i <= steps; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(steps);
        float angle = 2.0f * Pi * turns * u;
        out.push_back({centre.x + radius * u * std::cos(angle), centre.y + radius * u * std::sin(angle)});
    }
    return out;
}

// Alternates outer and inner radius at equal angles. Five tips give 11 points, 36 degrees apart,
// the last one repeating the first to close the star; a start of -90 degrees puts the first tip on
// top.
std::vector<Point> starCurve(Point centre, float outerRadius, float innerRadius, int32_t tips, float startDegrees) {
    std::vector<Point> out;
    for (int32_t i = 0; i <= 2 * tips; ++i) {
        float angle = startDegrees / 180.0f * Pi + Pi * static_cast<float>(i) / static_cast<float>(tips);
        float r = i % 2 == 0 ? outerRadius : innerRadius;
        out.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
    }
    return out;
}

// Steps sideways while running straight between the two points. 3 teeth give 7 points with offsets
// 0, +a, -a, +a, -a, +a, 0, a being the amplitude, so both ends lie on the given points.
std::vector<Point> zigzagCurve(Point from, Point to, int32_t teeth, float amplitude) {
    float dx = to.x - from.x, dy = to.y - from.y;
    float length = std::max(std::hypot(dx, dy), 1e-3f);
    Point normal{-dy / length, dx / length};
    std::vector<Point> out;
    for (int32_t i = 0; i <= 2 * teeth; ++i) {
        float u = static_cast<float>(i) / static_cast<float>(2 * teeth);
        float side = i == 0 || i == 2 * teeth ? 0.0f : (i % 2 == 1 ? amplitude : -amplitude);
        out.push_back({from.x + u * dx + side * normal.x, from.y + u * dy + side * normal.y});
    }
    return out;
}

// Has to match the room draw() takes, as the caller centres by it. 10 x 5 cells of 4 pixels with
// slant 0.25, outline 2 and depth 3 to the right need 40 + 5 + 4 + 3 = 52.
float BlockLetters::width() const {
    return static_cast<float>(bitmap->width) * cell + slant * static_cast<float>(bitmap->height) * cell + 2.0f * outline +
           depth.x;
}

float BlockLetters::height() const { return static_cast<float>(bitmap->height) * cell + 2.0f * outline + depth.y; }

namespace {

// A convex polygon of the letters, counter-clockwise or clockwise, with its bounding box.
struct Piece {
    std::vector<Point> corners;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};

// A point is inside when it lies on the same side of all edges, whichever way the corners run. On
// an edge cross is 0, which counts as inside, so neighbouring cells leave no gap.
bool insidePiece(const Piece& piece, Point p) {
    if (p.x < piece.x0 || p.x > piece.x1 || p.y < piece.y0 || p.y > piece.y1) return false;
    float sign = 0.0f;
    for (size_t i = 0; i < piece.corners.size(); ++i) {
        Point a = piece.corners[i], b = piece.corners[(i + 1) % piece.corners.size()];
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross * sign < 0.0f) return false;
        if (cross != 0.0f) sign = cross;
    }
    return true;
}

float pieceDistance(const Piece& piece, Point p) {
    if (insidePiece(piece, p)) return 0.0f;
    float distance = 1e9f;
    for (size_t i = 0; i < piece.corners.size(); ++i) {
        float along = 0.0f;
        distance = std::min(distance, segmentDistance(p, piece.corners[i], piece.corners[(i + 1) % piece.corners.size()], along));
    }
    return distance;
}

// The convex hull of the piece and the piece moved by `shift`: the body it sweeps along the way.
Piece sweep(const Piece& piece, Point shift) {
    std::vector<Point> points = piece.corners;
    for (Point p : piece.corners) points.push_back({p.x + shift.x, p.y + shift.y});
    std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // Both chains share this array: the lower runs through the sorted points, the upper back
    // again. A corner is popped when the new point makes no real turn there, which also removes
    // duplicates and points on a straight edge. The upper chain ends on the start point, hence the
    // k - 1 below.
    std::vector<Point> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {  // lower chain
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {  // upper chain
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0f) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    Piece swept;
    swept.corners = hull;
    swept.x0 = piece.x0, swept.y0 = piece.y0;
    swept.x1 = piece.x1 + std::max(shift.x, 0.0f), swept.y1 = piece.y1 + std::max(shift.y, 0.0f);
    swept.x0 += std::min(shift.x, 0.0f), swept.y0 += std::min(shift.y, 0.0f);
    return swept;
}

}  // namespace

void BlockLetters::draw(Canvas& canvas, float left, float top) const {
    const float originX = left + outline, originY = top + outline;
    const float letterHeight = static_cast<float>(bitmap->height) * cell;
    // Cell coordinates (X, Y) to pixels, sheared about the bottom row.
    auto toPixels = [&](float cx, float cy) {
        // The bottom edge stays and higher ones move right: 5 rows of 4 pixels at slant 0.25 move
        // the top edge by 20 * 0.25 = 5 pixels.
        float y = cy * cell;
        return Point{originX + cx * cell + slant * (letterHeight - y), originY + y};
    };
    std::vector<Piece> pieces;
    auto addPiece = [&](std::initializer_list<std::pair<float, float>> cellCorners) {
        Piece piece;
        for (auto [cx, cy] : cellCorners) {
            Point p = toPixels(cx, cy);
            piece.corners.push_back(p);
            piece.x0 = std::min(piece.x0, p.x), piece.y0 = std::min(piece.y0, p.y);
            piece.x1 = std::max(piece.x1, p.x), piece.y1 = std::max(piece.y1, p.y);
        }
        pieces.push_back(piece);
    };
    // Every set cell, and where two set cells touch only at a corner, a 45-degree bridge across
    // each of the two clear cells beside them: steps become diagonal strokes and corners chamfers.
    for (int32_t cy = 0; cy < bitmap->height; ++cy) {
        for (int32_t cx = 0; cx < bitmap->width; ++cx) {
            float x = static_cast<float>(cx), y = static_cast<float>(cy);
            if (bitmap->at(cx, cy)) addPiece({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}});
            // Asks one column and row past the last, so at() has to accept those.
            bool right = bitmap->at(cx + 1, cy), down = bitmap->at(cx, cy + 1);
            if (bitmap->at(cx, cy) && bitmap->at(cx + 1, cy + 1) && !right && !down) {  // "\" step
                addPiece({{x + 1, y}, {x + 2, y + 1}, {x + 1, y + 1}});
                addPiece({{x, y + 1}, {x + 1, y + 1}, {x + 1, y + 2}});
            }
            if (right && down && !bitmap->at(cx, cy) && !bitmap->at(cx + 1, cy + 1)) {  // "/" step
                addPiece({{x, y + 1}, {x + 1, y}, {x + 1, y + 1}});
                addPiece({{x + 1, y + 1}, {x + 2, y + 1}, {x + 1, y + 2}});
            }
        }
    }
    // The letters' solid body behind them, drawn in the outline colour.
    std::vector<Piece> body;
    if (depth.x != 0.0f || depth.y != 0.0f) {
        // Pieces are swept one by one because sweep() gives a convex hull, which would fill the
        // gaps of a whole letter.
        for (const Piece& piece : pieces) body.push_back(sweep(piece, depth));
    }
    auto insideLetters = [&](Point p) {
        for (const Piece& piece : pieces) {
            if (insidePiece(piece, p)) return true;
        }
        return false;
    };
    // Outline coverage is 0 from outline + 0.5 on, so pixels this far away can be skipped.
    const float reach = outline + 1.0f;
    const int32_t x0 = static_cast<int32_t>(std::floor(left)) - 1, y0 = static_cast<int32_t>(std::floor(top)) - 1;
    const int32_t x1 = static_cast<int32_t>(std::ceil(left + width())) + 1;
    const int32_t y1 = static_cast<int32_t>(std::ceil(top + height())) + 1;
    for (int32_t y = std::max(y0, 0); y < std::min(y1, canvas.height()); ++y) {
        for (int32_t x = std::max(x0, 0); x < std::min(x1, canvas.width()); ++x) {
            Point p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // Outside the letters the distance to their union is the least distance to a piece.
            float distance = reach;
            for (const std::vector<Piece>* shape : {&pieces, &body}) {
              for (const Piece& piece : *shape) {
                // The box test uses the best distance so far, so it rejects more pieces as that
                // shrinks.
                if (p.x < piece.x0 - distance || p.x > piece.x1 + distance || p.y < piece.y0 - distance ||
                    p.y > piece.y1 + distance) {
                    continue;
                }
                distance = std::min(distance, pieceDistance(piece, p));
                if (distance == 0.0f) break;
              }
            }
            if (distance >= reach) continue;
            // Laid before the fill, which covers it. The body counts in distance too, so depth
            // takes the outline colour.
            canvas.over(x, y, outlineColour, clamp01(outline + 0.5f - distance));
            // The fill's edge: the share of 4 × 4 samples inside the letters (pieces overlap and
            // meet inside, so only a point test is seamless there).
            if (distance < 1.0f) {
                // Samples lie up to about 0.53 pixels from the centre, so a pixel 1 or more away
                // has none inside. insideLetters leaves the body out, so depth gets no fill; 4
                // hits of 16 give coverage 0.25.
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy) {
                    for (int sx = 0; sx < 4; ++sx) {
                        Point s{static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f,
                                static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f};
                        inside += insideLetters(s) ? 1 : 0;
                    }
                }
                canvas.over(x, y, fill, static_cast<float>(inside) / 16.0f);
            }
        }
    }
}

}  // namespace images
