/*
 * Reads a font from text into named bitmaps and sets lines of text with them. parsePixelFont
 * collects the rows of one glyph at a time and has parseRows turn them into cells when the glyph
 * ends; layOut then looks glyphs up by name and copies their cells side by side. The font's height
 * must be known before its first glyph, since every glyph is checked against it, and layOut relies
 * on that shared height.
 */
#include "base/pixel_font.h"

#include "base/line_reader.h"

#include <sstream>

namespace images {

bool parseRows(const std::vector<std::string>& rows, Bitmap& bitmap, std::string& error) {
    bitmap = {};
    if (rows.empty()) {
        error = "a drawing needs at least one row";
        return false;
    }
    // The first row sets the width that the others must match. On a refusal the bitmap keeps the
    // cells read so far, so it is of use only after true.
    bitmap.width = static_cast<int32_t>(rows[0].size());
    bitmap.height = static_cast<int32_t>(rows.size());
    for (const std::string& row : rows) {
        if (static_cast<int32_t>(row.size()) != bitmap.width) {
            error = "row '" + row + "' is not as long as the first row (" + std::to_string(bitmap.width) + ")";
            return false;
        }
        for (char c : row) {
            if (c != '#' && c != '.') {
                error = "row '" + row + "' holds '" + std::string(1, c) + "'; rows are made of '#' and '.'";
                return false;
            }
            bitmap.cells.push_back(c == '#' ? 1 : 0);
        }
    }
    return true;
}

bool parsePixelFont(const std::string& text, PixelFont& font, std::string& error) {
    font = {};
    std::string glyphName;
    int glyphLine = 0;
    std::vector<std::string> rows;
    // Closes the open glyph, if there is one. With none open it does nothing and succeeds, so a
    // blank line, a keyword and the end of the text can all call it without asking first.
    auto finishGlyph = [&]() {
        if (glyphName.empty()) return true;
        Bitmap bitmap;
        std::string rowError;
        if (!parseRows(rows, bitmap, rowError)) {
            error = "line " + std::to_string(glyphLine) + ": glyph '" + glyphName + "': " + rowError;
            return false;
        }
        if (bitmap.height != font.height) {
            error = "line " + std::to_string(glyphLine) + ": glyph '" + glyphName + "' has " +
                    std::to_string(bitmap.height) + " rows; every glyph has " + std::to_string(font.height);
            return false;
        }
        // A name given twice keeps its last drawing.
        font.glyphs[glyphName] = bitmap;
        glyphName.clear();
        rows.clear();
        return true;
    };
    for (base::LineReader lines(text); lines.next();) {
        const int lineNumber = lines.number();
        const std::string line(lines.raw());  // glyph rows are made of '#': no comment inside a glyph
        if (line.empty()) {
            if (!finishGlyph()) return false;
            continue;
        }
        // Must come before the comment test: inside a glyph "####" is a row of four set cells,
        // outside one it is a comment.
        if (!glyphName.empty() && line.find_first_not_of("#.") == std::string::npos) {
            rows.push_back(line);
            continue;
        }
        if (line[0] == '#') continue;  // "# ..." comments; a glyph row never holds a blank
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "height" || keyword == "spacing") {
            // The open glyph is closed before the value changes, so it is checked against the
            // height it was drawn under.
            if (!finishGlyph()) return false;
            int32_t value = 0;
            // Spacing may be 0, but height starts at 1 because 0 stands for "not given yet" when a
            // glyph begins.
            if (!(words >> value) || value < (keyword == "height" ? 1 : 0)) {
                error = "line " + std::to_string(lineNumber) + ": '" + keyword + "' needs a number";
                return false;
            }
            (keyword == "height" ? font.height : font.spacing) = value;
        } else if (keyword == "glyph") {
            // Closing comes before the new name is read, because finishGlyph clears glyphName and
            // rows.
            if (!finishGlyph()) return false;
            if (font.height == 0) {
                error = "line " + std::to_string(lineNumber) + ": give 'height' before the first glyph";
                return false;
            }
            if (!(words >> glyphName)) {
                error = "line " + std::to_string(lineNumber) + ": 'glyph' needs a character or a name";
                return false;
            }
            glyphLine = lineNumber;
        } else if (!glyphName.empty()) {
            // Any other text inside a glyph is kept as a row on purpose: parseRows then refuses
            // it, and the message names the glyph.
            rows.push_back(line);
        } else {
            error = "line " + std::to_string(lineNumber) + ": expected 'height', 'spacing' or 'glyph', not '" +
                    keyword + "'";
            return false;
        }
    }
    // The last glyph may end with the text, without a blank line after it.
    return finishGlyph();
}

bool layOut(const PixelFont& font, const std::string& line, Bitmap& bitmap, std::string& error) {
    // All glyphs are found before the bitmap is touched, so an unknown character leaves it
    // unchanged. The pointers stay good because the font is not altered meanwhile.
    std::vector<const Bitmap*> glyphs;
    for (size_t i = 0; i < line.size(); ++i) {
        std::string name(1, line[i]);
        if (line[i] == ' ') {
            name = "space";
        } else if (line[i] == '{') {
            size_t close = line.find('}', i);
            if (close == std::string::npos) {
                error = "'{' without '}' in \"" + line + "\"";
                return false;
            }
            name = line.substr(i + 1, close - i - 1);
            // Leaves i on the '}', which the loop's own step then passes, so "{heart}" counts as
            // one glyph.
            i = close;
        }
        auto found = font.glyphs.find(name);
        if (found == font.glyphs.end()) {
            error = "the font has no glyph '" + name + "' (used in \"" + line + "\")";
            return false;
        }
        glyphs.push_back(&found->second);
    }
    bitmap = {};
    bitmap.height = font.height;
    // Spacing goes before every glyph but the first: widths 5, 3 and 5 with spacing 1 make 5 + 4 +
    // 6 = 15. An empty line gives width 0 at the font's height.
    for (size_t i = 0; i < glyphs.size(); ++i) bitmap.width += glyphs[i]->width + (i > 0 ? font.spacing : 0);
    // Starting all clear draws the gaps; the loops below write only the glyphs' own cells.
    bitmap.cells.assign(static_cast<size_t>(bitmap.width * bitmap.height), 0);
    int32_t left = 0;
    for (const Bitmap* glyph : glyphs) {
        for (int32_t y = 0; y < glyph->height; ++y) {
            for (int32_t x = 0; x < glyph->width; ++x) {
                bitmap.cells[static_cast<size_t>(y * bitmap.width + left + x)] = glyph->at(x, y) ? 1 : 0;
            }
        }
        left += glyph->width + font.spacing;
    }
    return true;
}

}  // namespace images
