/*
 * Turns the text of a picture into RGBA8 pixels, one line at a time. Each line is split into a
 * Command; 'background' creates the canvas and has to come before the rest, 'art' collects rows
 * until 'end', and the remaining commands go to drawCommand, which reads its values through
 * Options and then paints. Failures travel as false plus a message in one shared string, and
 * renderPicture puts the line number in front. That string must be empty when renderPicture is
 * called, because Options takes any text in it as a failure.
 */
#include "tools/images/picture.h"

#include "base/line_reader.h"
#include "tools/images/canvas.h"
#include "tools/images/shapes.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace images {

namespace {

// One command line: its keyword, key=value options, bare "x,y" points and one quoted text.
struct Command {
    std::string keyword;
    std::map<std::string, std::string> options;
    std::vector<std::string> bare;
    std::optional<std::string> text;
};

// Splits on blanks, with the first unquoted word as the keyword. The line: text box=10,20,300,40
// cell=4 "GO" gives the keyword text, the options box and cell, and the text GO. A quote opens a
// text only at the start of a word, there is no escape for a quote inside it, and a repeated
// option or text replaces the earlier one.
bool tokenize(const std::string& line, Command& command, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                error = "the text has no closing '\"'";
                return false;
            }
            command.text = line.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string::npos) end = line.size();
        std::string word = line.substr(i, end - i);
        i = end;
        size_t eq = word.find('=');
        if (command.keyword.empty()) {
            command.keyword = word;
        } else if (eq != std::string::npos) {
            command.options[word.substr(0, eq)] = word.substr(eq + 1);
        } else {
            command.bare.push_back(word);
        }
    }
    return true;
}

// Answers false so that callers can return it directly; it overwrites error, unlike Options::fail.
bool refuse(std::string& error, const std::string& message) {
    error = message;
    return false;
}

// Reads the numbers of "a,b,c" into `values`; answers false unless there are exactly `count`.
bool parseNumbers(const std::string& text, size_t count, std::vector<float>& values) {
    values.clear();
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        char* end = nullptr;
        float v = std::strtof(part.c_str(), &end);
        // The whole part has to be a number: '12px' stops strtof early, '1,,2' has an empty part,
        // and 1e99 becomes infinite. On false, values may keep the numbers read so far.
        if (part.empty() || *end != '\0' || !std::isfinite(v)) return false;
        values.push_back(v);
    }
    return values.size() == count;
}

// Gives straight alpha, not premultiplied: '#ff8000' becomes 1, 128/255, 0 with alpha 1, and two
// more digits set the alpha. colour stays untouched on false.
bool parseColour(const std::string& text, Colour& colour) {
    if (text == "white" || text == "black") {
        float v = text == "white" ? 1.0f : 0.0f;
        colour = {v, v, v, 1.0f};
        return true;
    }
    if (text.size() != 7 && text.size() != 9) return false;
    // Checking the digits first means stoi below can't throw on them.
    if (text[0] != '#' || text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) return false;
    auto channel = [&](size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
    colour = {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
    return true;
}

// Reads the options of one command, remembering the first problem.
class Options {
public:
    // Both references must outlive this object. Two Options over the same error string share one
    // failure state, as in drawCommand and drawCells.
    Options(const Command& command, std::string& error) : command_(command), error_(error) {}

    // A missing key with a fallback is fine, but a key that is present must parse even then. After
    // a failure the answer is 0, so callers can read all their options and test ok() once.
    float number(const std::string& key, std::optional<float> fallback = std::nullopt) {
        std::vector<float> v;
        if (!has(key, fallback.has_value())) return fallback.value_or(0.0f);
        if (!parseNumbers(command_.options.at(key), 1, v)) {
            fail(key + "=" + command_.options.at(key) + " is not a number");
            return 0.0f;
        }
        return v[0];
    }
    // The result has count entries even on failure, so callers may index it without checking
    // first.
    std::vector<float> numbers(const std::string& key, size_t count, const char* form) {
        std::vector<float> v(count, 0.0f);
        if (!has(key, false)) return v;
        if (!parseNumbers(command_.options.at(key), count, v)) {
            fail(key + " takes " + form);
            v.assign(count, 0.0f);
        }
        return v;
    }
    Point point(const std::string& key) {
        auto v = numbers(key, 2, "x,y");
        return {v[0], v[1]};
    }
    Colour colour(const std::string& key, std::optional<Colour> fallback = std::nullopt) {
        if (!has(key, fallback.has_value())) return fallback.value_or(Colour{});
        Colour c;
        if (!parseColour(command_.options.at(key), c)) fail(key + " takes white, black, #rrggbb or #rrggbbaa");
        return c;
    }
    PixelBox box() {
        auto v = numbers("box", 4, "x,y,width,height");
        // Width and height turn into exclusive ends: '10,20,300,40' becomes x 10 to 310 and y 20
        // to 60. Fractions are cut off after the addition.
        return {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[0] + v[2]),
                static_cast<int32_t>(v[1] + v[3])};
    }
    const std::string& text() {
        // Lets the failure path return a reference too.
        static const std::string none;
        if (!command_.text) fail("'" + command_.keyword + "' needs a text in double quotes");
        return command_.text ? *command_.text : none;
    }
    bool ok() const { return error_.empty(); }

private:
    bool has(const std::string& key, bool optional) {
        if (command_.options.count(key)) return true;
        if (!optional) fail("'" + command_.keyword + "' needs " + key + "=");
        return false;
    }
    void fail(const std::string& message) {
        // The first problem stays, since later ones may only follow from it.
        if (error_.empty()) error_ = message;
    }
    const Command& command_;
    std::string& error_;
};

// Places content of size (w, h) in the middle of the box; false when it does not fit.
bool centreIn(const PixelBox& box, float w, float h, float& left, float& top, std::string& error) {
    float boxW = static_cast<float>(box.x1 - box.x0), boxH = static_cast<float>(box.y1 - box.y0);
    if (w > boxW || h > boxH) {
        std::ostringstream message;
        message << "the drawing is " << std::ceil(w) << " x " << std::ceil(h) << " pixels and does not fit its box of "
                << boxW << " x " << boxH << "; make the cell smaller or the box larger";
        error = message.str();
        return false;
    }
    // Half pixels can come out: 61 wide in a box of 100 gives an offset of 19.5. drawCells rounds
    // that down, while block letters use it as it is.
    left = static_cast<float>(box.x0) + 0.5f * (boxW - w);
    top = static_cast<float>(box.y0) + 0.5f * (boxH - h);
    return true;
}

// State of one renderPicture call. canvas is null until 'background' has run, and artCommand keeps
// the options of 'art' until its 'end' line draws the rows.
struct Drawing {
    const PixelFont& font;
    std::unique_ptr<Canvas> canvas;
    std::vector<std::string> artRows;  // rows of an unfinished 'art' command
    Command artCommand;
};

// Pixel lettering or pixel art, centred on whole pixels, with an optional hard shadow.
bool drawCells(Drawing& d, const Command& command, const Bitmap& bitmap, std::string& error) {
    Options o(command, error);
    PixelBox box = o.box();
    // Whole pixels only: 2.7 counts as 2, and 0.5 as 0, which is refused below.
    int32_t cell = static_cast<int32_t>(o.number("cell"));
    Colour colour = o.colour("colour");
    std::vector<float> shadow = command.options.count("shadow") ? o.numbers("shadow", 2, "dx,dy") : std::vector<float>{0, 0};
    Colour shadowColour = o.colour("shadowcolour", Colour{0, 0, 0, 1});
    if (!o.ok()) return false;
    if (cell < 1) return refuse(error, "cell must be at least 1");
    int32_t dx = static_cast<int32_t>(shadow[0]), dy = static_cast<int32_t>(shadow[1]);
    float left = 0, top = 0;
    // The shadow counts towards the size, so drawing and shadow are centred as one.
    if (!centreIn(box, static_cast<float>(bitmap.width * cell + std::abs(dx)), static_cast<float>(bitmap.height * cell + std::abs(dy)),
                  left, top, error)) {
        return false;
    }
    // A shadow to the left or up pushes the drawing the other way. With dx = -4 and 40 pixels of
    // cells in a box from 0 to 100, left is 28, the drawing starts at 32 and its shadow at 28.
    int32_t x = static_cast<int32_t>(std::floor(left)) + std::max(-dx, 0), y = static_cast<int32_t>(std::floor(top)) + std::max(-dy, 0);
    // Shadow first, so the drawing covers it where they overlap.
    if (dx != 0 || dy != 0) fillCells(*d.canvas, bitmap, x + dx, y + dy, cell, shadowColour);
    fillCells(*d.canvas, bitmap, x, y, cell, colour);
    return true;
}

// Each branch reads its options, checks them and paints last, so a command that fails leaves the
// canvas as it was.
bool drawCommand(Drawing& d, const Command& command, std::string& error) {
    Options o(command, error);
    const std::string& k = command.keyword;
    Canvas& canvas = *d.canvas;
    if (k == "text") {
        Bitmap bitmap;
        const std::string& text = o.text();
        if (!o.ok() || !layOut(d.font, text, bitmap, error)) return false;
        return drawCells(d, command, bitmap, error);
    }
    if (k == "blocks") {
        Bitmap bitmap;
        const std::string& text = o.text();
        if (!o.ok() || !layOut(d.font, text, bitmap, error)) return false;
        PixelBox box = o.box();
        BlockLetters letters{&bitmap, o.number("cell"), o.number("slant"), o.number("outline"),
                             o.colour("colour", Colour{1, 1, 1, 1}), o.colour("outlinecolour", Colour{0, 0, 0, 1}), {}};
        // Read only when given, because numbers() treats a missing key as an error.
        if (command.options.count("depth")) {
            auto depth = o.numbers("depth", 2, "dx,dy");
            letters.depth = {depth[0], depth[1]};
        }
        if (!o.ok()) return false;
        if (letters.cell <= 0.0f || letters.slant < 0.0f || letters.outline < 0.0f) {
            return refuse(error, "block letters need a cell above 0, and a slant and an outline of at least 0");
        }
        // width() and height() add depth as it is, so a negative value would shrink the measured
        // size.
        if (letters.depth.x < 0.0f || letters.depth.y < 0.0f) return refuse(error, "depth takes dx,dy of at least 0");
        float left = 0, top = 0;
        if (!centreIn(box, letters.width(), letters.height(), left, top, error)) return false;
        letters.draw(canvas, left, top);
        return true;
    }
    if (k == "clear") {
        PixelBox box = o.box();
        if (!o.ok()) return false;
        canvas.clear(box);
        return true;
    }
    // Pen strokes.
    enum class Pen { Stroke, Line, Ellipse, Spiral, Star, Zigzag };
    static const std::map<std::string, Pen> strokes = {{"stroke", Pen::Stroke}, {"line", Pen::Line},
                                                       {"ellipse", Pen::Ellipse}, {"spiral", Pen::Spiral},
                                                       {"star", Pen::Star}, {"zigzag", Pen::Zigzag}};
    auto found = strokes.find(k);
    // Unknown keywords are refused before the pen options are read, so the message names the
    // command and not a missing colour.
    if (found == strokes.end()) {
        error = "unknown command '" + k + "'; see content/images/README.md";
        return false;
    }
    Colour colour = o.colour("colour");
    float width = o.number("width");
    float taper = o.number("taper", 0.4f);
    std::vector<Point> line;
    switch (found->second) {
        case Pen::Stroke:
        case Pen::Line:
            for (const std::string& word : command.bare) {
                std::vector<float> v;
                if (!parseNumbers(word, 2, v)) return refuse(error, "'" + word + "' is not a point x,y");
                line.push_back({v[0], v[1]});
            }
            if (line.size() < 2) return refuse(error, "'" + k + "' needs at least two points x,y");
            // Only 'stroke' is rounded; 'line' keeps its corners.
            if (found->second == Pen::Stroke) line = smoothCurve(line);
            break;
        case Pen::Ellipse: {
            auto radius = o.numbers("radius", 2, "rx,ry");
            line = ellipseCurve(o.point("centre"), radius[0], radius[1], o.number("start", 0.0f), o.number("turns", 1.0f));
            break;
        }
        case Pen::Spiral:
            line = spiralCurve(o.point("centre"), o.number("radius"), o.number("turns"));
            break;
        case Pen::Star: {
            auto radius = o.numbers("radius", 2, "outer,inner");
            const auto tips = static_cast<int32_t>(o.number("tips", 5.0f));
            // starCurve divides by tips, so 0 must not reach it.
            if (tips < 2) return refuse(error, "a star has at least 2 tips");
            line = starCurve(o.point("centre"), radius[0], radius[1], tips,
                             o.number("start", -90.0f));
            break;
        }
        case Pen::Zigzag: {
            const auto teeth = static_cast<int32_t>(o.number("teeth"));
            if (teeth < 1) return refuse(error, "a zigzag has at least 1 tooth");
            line = zigzagCurve(o.point("from"), o.point("to"), teeth, o.number("amplitude"));
            break;
        }
    }
    // A failed read has put zeros into the curve; nothing is painted from them.
    if (!o.ok()) return false;
    stroke(canvas, line, width, taper, colour);
    return true;
}

}  // namespace

bool renderPicture(const std::string& source, const PixelFont& font, int32_t width, int32_t height,
                   RenderedPicture& picture, std::string& error) {
    Drawing d{font, nullptr, {}, {}};
    // Doubles as the state: 0 outside 'art', otherwise the line where it began, so line numbers
    // must not be 0.
    int artLine = 0;
    auto failAt = [&](int at) {
        error = "line " + std::to_string(at) + ": " + error;
        return false;
    };
    for (base::LineReader lines(source); lines.next();) {
        const int lineNumber = lines.number();
        if (artLine != 0) {  // inside 'art': rows of '#' and '.' until 'end'
            const std::string line(lines.raw());
            if (line == "end") {
                Bitmap bitmap;
                // Errors in the rows or options point at the 'art' line, where the command began,
                // not at 'end'.
                if (!parseRows(d.artRows, bitmap, error) || !drawCells(d, d.artCommand, bitmap, error)) return failAt(artLine);
                artLine = 0;
            } else {
                d.artRows.push_back(line);
            }
            continue;
        }
        Command command;
        if (!tokenize(std::string(lines.text()), command, error)) return failAt(lineNumber);
        if (command.keyword.empty()) continue;
        if (command.keyword == "background") {
            Colour background{0, 0, 0, 0};
            // The size test comes before bare[0] is read, and 'transparent' leaves the background
            // at alpha 0.
            if (d.canvas || command.bare.size() != 1 ||
                (command.bare[0] != "transparent" && !parseColour(command.bare[0], background))) {
                error = "the first command is 'background transparent' or 'background <colour>', and only the first";
                return failAt(lineNumber);
            }
            // Depends on the word alone: a colour with alpha 0, such as #00000000, leaves it
            // false.
            picture.transparentBackground = command.bare[0] == "transparent";
            d.canvas = std::make_unique<Canvas>(width, height, background);
            continue;
        }
        if (!d.canvas) {
            error = "the picture starts with 'background transparent' or 'background <colour>'";
            return failAt(lineNumber);
        }
        if (command.keyword == "art") {
            // Copied because command ends with this pass of the loop.
            d.artCommand = command;
            d.artRows.clear();
            artLine = lineNumber;
            continue;
        }
        if (!drawCommand(d, command, error)) return failAt(lineNumber);
    }
    if (artLine != 0) {
        error = "'art' has no 'end' line";
        return failAt(artLine);
    }
    if (!d.canvas) {
        error = "the picture is empty; it starts with 'background transparent' or 'background <colour>'";
        return false;
    }
    picture.rgba = d.canvas->rgba8();
    return true;
}

}  // namespace images
