/*
 * Turns the measured frames, the beats' energy and the music's marks into one RGB picture, painted
 * pixel by pixel in memory. The layout is worked out first, because the labels' rows decide the
 * picture's height, and the canvas is made to that size. The drawing steps then share the layout
 * read-only and map time and value to pixels through it. Their order matters, since later paint
 * covers earlier: backgrounds, grid and section lines, then the curves, then the energy steps, and
 * the hits on top.
 */
#include "report/report_plot.h"

#include "audio/clock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb Background{18, 18, 22};
constexpr Rgb LaneBackground{32, 32, 38};
constexpr Rgb Grid{58, 58, 66};
constexpr Rgb SectionLine{105, 105, 118};
constexpr Rgb HitLine{255, 150, 40};
constexpr Rgb Text{225, 225, 225};
constexpr Rgb Dim{150, 150, 160};
constexpr Rgb LumaBand{56, 92, 140};
constexpr Rgb LumaMean{245, 245, 245};
constexpr Rgb ContrastLine{200, 150, 255};
constexpr Rgb SaturationLine{120, 220, 120};
constexpr Rgb FlashLine{255, 230, 80};
constexpr Rgb RedFlashLine{255, 70, 70};
constexpr Rgb LimitLine{255, 255, 255};
constexpr Rgb LoudnessFill{190, 110, 40};
constexpr Rgb LitFill{40, 110, 120};
constexpr Rgb BrightnessLine{245, 245, 245};
constexpr Rgb ChangeLine{255, 120, 200};

// The loudness lane's range, LUFS: the show's quietest beats with sound to its loudest.
constexpr double LoudnessFloor = -32.0;
constexpr double LoudnessTop = -8.0;

constexpr int32_t Width = 1600;
constexpr int32_t Left = 150;   // lane names and scales
constexpr int32_t Right = 24;
constexpr int32_t TextScale = 2;
constexpr int32_t LabelRow = 8 * TextScale + 4;  // font rows plus a gap

// A picture of packed RGB bytes, rows from the top. The other drawing methods put down their
// pixels through `fill`, so its clipping holds for them too. It keeps a reference to the font,
// which must outlive it.
class Canvas {
public:
    Canvas(int32_t width, int32_t height, const images::PixelFont& font)
        : width_(width), height_(height), font_(font), rgb_(static_cast<size_t>(width * height * 3)) {
        fill(0, 0, width, height, Background);
    }

    // Paints the half-open rectangle [x0, x1) by [y0, y1), cut to the picture. Callers may pass
    // coordinates partly or wholly outside; an empty or reversed rectangle paints nothing.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width_), y1 = std::min(y1, height_);
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                uint8_t* p = &rgb_[static_cast<size_t>((y * width_ + x) * 3)];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
        }
    }
    // Both ends are painted and may come in either order, unlike the half-open `fill`. With y0 = 9
    // and y1 = 5 it covers rows 5 to 9.
    void vertical(int32_t x, int32_t y0, int32_t y1, Rgb c) { fill(x, std::min(y0, y1), x + 1, std::max(y0, y1) + 1, c); }
    // Paints from x0 up to but not including x1. A `dash` of 6 paints six pixels, skips six and so
    // on, counted from x0; 0 gives a solid line.
    void horizontal(int32_t x0, int32_t x1, int32_t y, Rgb c, int32_t dash = 0) {
        for (int32_t x = x0; x < x1; ++x) {
            if (dash == 0 || (x - x0) / dash % 2 == 0) fill(x, y, x + 1, y + 1, c);
        }
    }

    // Text in capitals; characters the font lacks are left out. Answers its width in pixels.
    int32_t text(int32_t x, int32_t y, const std::string& line, Rgb c, bool draw = true) {
        int32_t left = x;
        for (char ch : line) {
            const std::string name = ch == ' ' ? std::string("space")
                                               : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
            const auto found = font_.glyphs.find(name);
            if (found == font_.glyphs.end()) continue;
            const images::Bitmap& glyph = found->second;
            // With `draw` false the pixels are skipped but the advance below still runs, so a
            // measured width and a drawn one cannot differ.
            for (int32_t gy = 0; draw && gy < glyph.height; ++gy) {
                for (int32_t gx = 0; gx < glyph.width; ++gx) {
                    if (glyph.at(gx, gy)) {
                        fill(left + gx * TextScale, y + gy * TextScale, left + (gx + 1) * TextScale,
                             y + (gy + 1) * TextScale, c);
                    }
                }
            }
            // The spacing is added after the last glyph as well, so a text placed at the returned
            // width follows on as if both were one line.
            left += (glyph.width + font_.spacing) * TextScale;
        }
        return left - x;
    }
    int32_t textWidth(const std::string& line) { return text(0, 0, line, Text, false); }

    // Hands the pixels over without copying them. The canvas has no usable buffer afterwards, so
    // this must be the last call on it.
    std::vector<uint8_t> take() { return std::move(rgb_); }

private:
    int32_t width_, height_;
    const images::PixelFont& font_;
    std::vector<uint8_t> rgb_;
};

// Labels set along a line, each in the first row where it does not run into the one before.
struct LabelRows {
    std::vector<int32_t> ends;  // right end of the last label of each row
    // Takes the first row whose last label ends at least 8 pixels before x, or opens a new one.
    // With one row ending at 100, a label at 105 opens row 1, while one at 110 goes into row 0.
    // Just the last end of a row is kept, so labels have to come from left to right.
    int32_t rowFor(int32_t x, int32_t width) {
        for (size_t row = 0; row < ends.size(); ++row) {
            if (x >= ends[row] + 8) {
                ends[row] = x + width;
                return static_cast<int32_t>(row);
            }
        }
        ends.push_back(x + width);
        return static_cast<int32_t>(ends.size() - 1);
    }
};

struct Label {
    int32_t x;     // where its line is
    int32_t at;    // where its text starts
    int32_t row;
    std::string text;
};

// Gives the marks their text positions and rows, and sets `rows` to the number of rows used, 0
// without marks. The canvas serves for measuring and is not painted on.
std::vector<Label> placeLabels(Canvas& canvas, const std::vector<std::pair<int32_t, std::string>>& marks, int32_t& rows) {
    LabelRows placed;
    std::vector<Label> labels;
    for (const auto& [x, name] : marks) {
        const int32_t width = canvas.textWidth(name);
        // The text starts 3 pixels right of its line, but is pushed left where it would run into
        // the right margin: 100 pixels wide at x = 1550, it starts at 1476. The line itself stays
        // at x.
        const int32_t at = std::min(x + 3, Width - Right - width);
        labels.push_back({x, at, placed.rowFor(at, width), name});
    }
    rows = static_cast<int32_t>(placed.ends.size());
    return labels;
}

// Converts a hue in degrees to RGB through HSV with a fixed colour strength of 0.85; a negative
// hue means no dominant hue and gives grey. The frame's saturation sets the brightness instead,
// from 0.35 up to 1 at a saturation of 0.5. Hue 90 at 0.5 gives c = 0.85, x = 0.425 and m = 0.15,
// so (147, 255, 38).
Rgb hueColour(double hue, double saturation) {
    if (hue < 0.0) return {70, 70, 70};
    const double v = 0.35 + 0.65 * std::min(1.0, 2.0 * saturation), s = 0.85;
    const double h = hue / 60.0;
    const double c = v * s, x = c * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0)), m = v - c;
    double r = 0, g = 0, b = 0;
    // The remainder folds a hue of exactly 360 back into the first sector.
    switch (static_cast<int32_t>(h) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    const auto byte = [](double u) { return static_cast<uint8_t>(std::lround(255.0 * std::clamp(u, 0.0, 1.0))); };
    return {byte(r + m), byte(g + m), byte(b + m)};
}

struct Lane {
    const char* name;
    const char* scale;  // the range, as text
    int32_t height;
    // Stays 0 until `layOut` stacks the lanes, which it can do once the section labels' rows are
    // known.
    int32_t top = 0;
};

// Where everything of the plot goes: the span's time axis, the lanes and the labels' rows.
struct PlotLayout {
    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for.
    PlotLayout() = default;
    PlotLayout(const PlotLayout&) = delete;  // its lanes point into it
    int32_t plotWidth = Width - Left - Right;
    double from = 0.0, span = 1.0;  // seconds
    // The least ranges of these scales. `layOut` raises them to the largest value found and never
    // lowers them, so a quiet span is not blown up to full height and the divisions by them cannot
    // be by zero.
    double maxStd = 80.0, maxFlashes = 6.0, maxChange = 20.0;
    char contrastScale[32] = {}, flashScale[32] = {}, loudnessScale[32] = {};
    Lane lanes[7] = {};
    std::vector<Label> sectionLabels, hitLabels;
    int32_t titleTop = 10, sectionTop = 0, lanesBottom = 0, axisTop = 0, hitTop = 0, height = 0;

    // Maps the start of the span to the first pixel of the lanes and its end to the last, x = 150
    // to 1575. Nothing is clamped, so a time outside the span lands outside the lanes.
    int32_t xOf(double seconds) const {
        return Left + static_cast<int32_t>(std::lround((seconds - from) / span * (plotWidth - 1)));
    }
    // Turns a share of the lane's range into a picture row: 0 is the bottom row, 1 the top one,
    // and anything beyond is held at the edge. In a lane 90 high, 0.25 lands 67 rows below its
    // top.
    static int32_t laneY(const Lane& lane, double fraction) {
        return lane.top + lane.height - 1 - static_cast<int32_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * (lane.height - 1)));
    }
};

// Labels first: the picture's height follows from their rows. Filled in place: the lanes point
// at the layout's own scale texts.
void layOut(PlotLayout& p, const ShowReport& show, const EnergyReport& energy, const std::vector<DrawnFrame>& frames,
            const std::vector<MusicMark>& sections, const std::vector<MusicMark>& hits, const images::PixelFont& font) {
    p.from = show.from;
    // A span of no length would make `xOf` divide by zero.
    p.span = std::max(show.to - show.from, 1e-6);
    const auto inSpan = [&](int32_t milliBeats) {
        const double s = secondsOf(milliBeats);
        // The end of the span counts here, unlike in the frame plan, so a mark exactly at the end
        // still gets its line and label.
        return s >= show.from - 1e-9 && s <= show.to + 1e-9;
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        // The flash figures are parallel to the frames: entry i of both lists belongs to frame i,
        // and they must be at least as long.
        p.maxStd = std::max(p.maxStd, frames[i].m.lumaStd);
        p.maxFlashes = std::max({p.maxFlashes, show.flashesPerSecond[i], show.redFlashesPerSecond[i]});
    }
    for (const EnergyRow& r : energy.beats) p.maxChange = std::max(p.maxChange, r.change);
    std::snprintf(p.contrastScale, sizeof p.contrastScale, "0-%.0f", p.maxStd);
    std::snprintf(p.flashScale, sizeof p.flashScale, "0-%.0f", p.maxFlashes);
    std::snprintf(p.loudnessScale, sizeof p.loudnessScale, "%.0f to %.0f", LoudnessFloor, LoudnessTop);
    // The drawing code picks lanes by their index in this order: 0 to 4 in `drawFigures`, 5 and 6
    // in `drawEnergy`. Moving a lane here means changing those indices too.
    const Lane lanes[] = {
        {"luma", "0-255", 180}, {"contrast", p.contrastScale, 90}, {"saturation", "0-1", 90},
        {"hue", "", 28},        {"flashes/s", p.flashScale, 120}, {"loudness", p.loudnessScale, 90},
        {"energy", "per beat", 90},
    };
    std::copy(std::begin(lanes), std::end(lanes), p.lanes);

    // The real canvas cannot exist before the height is known. Text widths depend on the font
    // alone, so a canvas of one pixel is enough to measure with.
    Canvas measure(1, 1, font);
    std::vector<std::pair<int32_t, std::string>> sectionMarks, hitMarks;
    for (const MusicMark& s : sections) {
        if (inSpan(s.start)) sectionMarks.push_back({p.xOf(secondsOf(s.start)), s.name});
    }
    for (const MusicMark& h : hits) {
        if (inSpan(h.start)) hitMarks.push_back({p.xOf(secondsOf(h.start)), h.name});
    }
    int32_t sectionRows = 0, hitRows = 0;
    p.sectionLabels = placeLabels(measure, sectionMarks, sectionRows);
    p.hitLabels = placeLabels(measure, hitMarks, hitRows);

    p.sectionTop = p.titleTop + LabelRow + 8;
    int32_t y = p.sectionTop + sectionRows * LabelRow + 4;
    for (Lane& lane : p.lanes) {
        lane.top = y;
        y += lane.height + 10;
    }
    // The loop leaves a gap after the last lane too; this takes it off again.
    p.lanesBottom = y - 10;
    p.axisTop = p.lanesBottom + 6;
    p.hitTop = p.axisTop + LabelRow + 4;
    // One row is reserved even when the span has no hits.
    p.height = p.hitTop + std::max(1, hitRows) * LabelRow + 8;
}

// The title, the legend, the lanes with their names and scales, the time axis and the sections.
void drawFurniture(Canvas& canvas, const PlotLayout& p, const ShowReport& show, size_t frameCount) {
    char title[160];
    std::snprintf(title, sizeof title, "show report: beats %.2f to %.2f, %zu frames", audio::beatsOfSeconds(show.from),
                  audio::beatsOfSeconds(show.to), frameCount);
    canvas.text(8, p.titleTop, title, Text);
    // Measured as one line and drawn below in coloured pieces. The pieces, with their trailing
    // spaces, must join up to exactly this text, or the legend no longer ends at the right margin.
    const int32_t legendWidth =
        canvas.textWidth("lit  brightness  change  flashes  red flashes  3/s limit  hits  sections");
    int32_t legend = Width - Right - legendWidth;
    legend += canvas.text(legend, p.titleTop, "lit  ", LitFill);
    legend += canvas.text(legend, p.titleTop, "brightness  ", BrightnessLine);
    legend += canvas.text(legend, p.titleTop, "change  ", ChangeLine);
    legend += canvas.text(legend, p.titleTop, "flashes  ", FlashLine);
    legend += canvas.text(legend, p.titleTop, "red flashes  ", RedFlashLine);
    legend += canvas.text(legend, p.titleTop, "3/s limit  ", LimitLine);
    legend += canvas.text(legend, p.titleTop, "hits  ", HitLine);
    canvas.text(legend, p.titleTop, "sections", SectionLine);

    for (const Lane& lane : p.lanes) {
        canvas.fill(Left, lane.top, Left + p.plotWidth, lane.top + lane.height, LaneBackground);
        canvas.text(8, lane.top + 2, lane.name, Text);
        canvas.text(8, lane.top + 2 + LabelRow, lane.scale, Dim);
    }

    // The time axis: ticks at whole multiples of a power of two beats, eight or more in the span.
    const double spanBeats = audio::beatsOfSeconds(p.span);
    // For a span of 20 beats the step halves from 32 down to 2, where 10 steps fit. It stops at a
    // quarter beat, so a span under two beats gets fewer than eight.
    double step = 32.0;
    while (step > 0.25 && spanBeats / step < 8.0) step /= 2.0;
    canvas.text(8, p.axisTop, "beats", Dim);
    // The first multiple of the step at or after the start: from beat 5 with a step of 2 it is 6.
    // The allowance keeps a start that rounding puts just above a multiple.
    const double firstBeat = std::ceil(audio::beatsOfSeconds(show.from) / step - 1e-9) * step;
    for (double b = firstBeat; b <= spanBeats + audio::beatsOfSeconds(show.from) + 1e-9; b += step) {
        const int32_t x = p.xOf(audio::secondsOfBeats(b));
        for (const Lane& lane : p.lanes) canvas.vertical(x, lane.top, lane.top + lane.height - 1, Grid);
        char text[32];
        std::snprintf(text, sizeof text, step < 1.0 ? "%.2f" : "%.0f", std::abs(b) < 1e-9 ? 0.0 : b);  // never "-0"
        // Centred under its tick, but held back from the right margin.
        canvas.text(std::min(x - canvas.textWidth(text) / 2, Width - Right - canvas.textWidth(text)), p.axisTop, text, Dim);
    }

    for (const Label& l : p.sectionLabels) {
        canvas.vertical(l.x, p.sectionTop + l.row * LabelRow, p.lanesBottom, SectionLine);
        canvas.text(l.at, p.sectionTop + l.row * LabelRow, l.text, Text);
    }
}

// The lanes' figures, column by column: every frame in a column, joined to the column before.
void drawFigures(Canvas& canvas, const PlotLayout& p, const ShowReport& show, const std::vector<DrawnFrame>& frames) {
    const Lane* lanes = p.lanes;
    struct Series {
        const Lane* lane;
        Rgb colour;
        double (*value)(const ShowReport&, const DrawnFrame&, size_t);
        double scale;
        // The row where the curve ended in the column before; -1 means there is none yet.
        int32_t previous = -1;
    };
    // The red flashes come before the general ones, so where both curves share a pixel the general
    // one shows.
    Series series[] = {
        {&lanes[0], LumaMean, [](const ShowReport&, const DrawnFrame& f, size_t) { return f.m.lumaMean; }, 255.0},
        {&lanes[1], ContrastLine, [](const ShowReport&, const DrawnFrame& f, size_t) { return f.m.lumaStd; }, p.maxStd},
        {&lanes[2], SaturationLine, [](const ShowReport&, const DrawnFrame& f, size_t) { return f.m.saturation; }, 1.0},
        {&lanes[4], RedFlashLine, [](const ShowReport& s, const DrawnFrame&, size_t i) { return s.redFlashesPerSecond[i]; },
         p.maxFlashes},
        {&lanes[4], FlashLine, [](const ShowReport& s, const DrawnFrame&, size_t i) { return s.flashesPerSecond[i]; },
         p.maxFlashes},
    };
    canvas.horizontal(Left, Left + p.plotWidth, PlotLayout::laneY(lanes[4], FlashLimit / p.maxFlashes), LimitLine, 6);
    size_t next = 0;
    // Index of the newest frame reached so far, which stands in for columns without a frame of
    // their own. The frames must be in order of time for this walk to work.
    size_t held = 0;
    for (int32_t column = 0; column < p.plotWidth && !frames.empty(); ++column) {
        const double t1 = show.from + (column + 1) * p.span / p.plotWidth;
        size_t first = next;
        while (next < frames.size() && frames[next].seconds < t1) ++next;
        // Ahead of the first frame `held` is still 0, so `next` becomes 1 and that frame is drawn
        // early, rather than leaving the range empty and `held` at an index before the list.
        if (next == first) first = held, next = std::max(next, held + 1);  // no frame here: the last one holds
        held = next - 1;
        const int32_t x = Left + column;
        int32_t bandLow = 255, bandHigh = 0;
        for (size_t i = first; i < next; ++i) {
            bandLow = std::min(bandLow, frames[i].m.lumaP2);
            bandHigh = std::max(bandHigh, frames[i].m.lumaP98);
        }
        canvas.vertical(x, PlotLayout::laneY(lanes[0], bandLow / 255.0), PlotLayout::laneY(lanes[0], bandHigh / 255.0), LumaBand);
        // The hue strip has one colour per column, so the column's last frame decides it; the luma
        // band above takes in the whole range of frames.
        const DrawnFrame& last = frames[held];
        canvas.vertical(x, lanes[3].top, lanes[3].top + lanes[3].height - 1, hueColour(last.m.hue, last.m.saturation));
        for (Series& s : series) {
            // Starting from the previous row stretches the stroke back to where the curve was,
            // which joins the columns without gaps. These are picture rows, so `low` is the upper
            // end on screen. In the first column -1 gives way to the first value.
            int32_t low = s.previous, high = s.previous;
            for (size_t i = first; i < next; ++i) {
                const int32_t v = PlotLayout::laneY(*s.lane, s.value(show, frames[i], i) / s.scale);
                low = low < 0 ? v : std::min(low, v);
                high = std::max(high, v);
            }
            canvas.vertical(x, low, high, s.colour);
            // Just the last frame's row is carried on, not the column's extremes, so a spike does
            // not spread into the next column.
            s.previous = PlotLayout::laneY(*s.lane, s.value(show, last, held) / s.scale);
        }
    }
}

// The music's loudness and the picture's energy, a step per beat: the loudness filled from its
// floor; the lit share filled, the brightness (0-255) and the change (0 to the largest) as lines.
void drawEnergy(Canvas& canvas, const PlotLayout& p, const EnergyReport& energy) {
    const Lane& loudness = p.lanes[5];
    const Lane& picture = p.lanes[6];
    const auto beatX = [&](int32_t beat) { return p.xOf(audio::secondsOfBeats(beat)); };
    int32_t brightnessBefore = -1, changeBefore = -1;
    for (const EnergyRow& r : energy.beats) {
        // A beat gets at least one pixel of width, even where several beats fall on the same
        // column.
        const int32_t x0 = beatX(r.fromBeat), x1 = std::max(x0 + 1, beatX(r.toBeat));
        // At -20 LUFS this is 12 / 24, half the lane. `laneY` holds values beyond the range at the
        // edges, so silence still leaves one filled row at the floor.
        const double level = (r.loudness - LoudnessFloor) / (LoudnessTop - LoudnessFloor);
        canvas.fill(x0, PlotLayout::laneY(loudness, level), x1, loudness.top + loudness.height, LoudnessFill);
        canvas.fill(x0, PlotLayout::laneY(picture, r.lit), x1, picture.top + picture.height, LitFill);
        const int32_t brightness = PlotLayout::laneY(picture, r.brightness / 255.0);
        const int32_t change = PlotLayout::laneY(picture, r.change / p.maxChange);
        // The riser between two steps, drawn from the second beat on since the first has nothing
        // to join.
        if (brightnessBefore >= 0) canvas.vertical(x0, brightnessBefore, brightness, BrightnessLine);
        if (changeBefore >= 0) canvas.vertical(x0, changeBefore, change, ChangeLine);
        canvas.horizontal(x0, x1, change, ChangeLine);
        // Drawn after the change, so the brightness stays visible where the two steps coincide.
        canvas.horizontal(x0, x1, brightness, BrightnessLine);
        brightnessBefore = brightness, changeBefore = change;
    }
}

// The hits, dashed across the lanes, with their labels under the axis.
void drawHits(Canvas& canvas, const PlotLayout& p) {
    for (const Label& l : p.hitLabels) {
        for (const Lane& lane : p.lanes) {
            // Both ends are painted, so this gives two rows of line and two of gap, and the curves
            // show through.
            for (int32_t yy = lane.top; yy < lane.top + lane.height; yy += 4) canvas.vertical(l.x, yy, yy + 1, HitLine);
        }
        canvas.vertical(l.x, p.axisTop + LabelRow - 4, p.hitTop + l.row * LabelRow + 2, HitLine);
        canvas.text(l.at, p.hitTop + l.row * LabelRow, l.text, HitLine);
    }
}

}  // namespace

Plot drawReportPlot(const ShowReport& show, const EnergyReport& energy, const std::vector<DrawnFrame>& frames,
                    const std::vector<MusicMark>& sections, const std::vector<MusicMark>& hits,
                    const images::PixelFont& font) {
    // Must stay in place until the drawing is done: its lanes point at the scale texts held inside
    // it.
    PlotLayout layout;
    layOut(layout, show, energy, frames, sections, hits, font);
    Canvas canvas(Width, layout.height, font);
    drawFurniture(canvas, layout, show, frames.size());
    drawFigures(canvas, layout, show, frames);
    drawEnergy(canvas, layout, energy);
    drawHits(canvas, layout);
    Plot plot;
    plot.width = Width;
    plot.height = layout.height;
    plot.rgb = canvas.take();
    return plot;
}
