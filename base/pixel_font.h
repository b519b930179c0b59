// The blocky pixel font: glyphs drawn as rows of '#' (set) and '.' (clear) in a text file, all of
// the same height; each glyph is as wide as its rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace images {

struct Bitmap {
    int32_t width = 0;   // cells
    int32_t height = 0;  // cells
    std::vector<uint8_t> cells;  // row-major, top row first; 1 = set

    bool at(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height && cells[static_cast<size_t>(y * width + x)] != 0;
    }
};

struct PixelFont {
    int32_t height = 0;   // rows of every glyph
    int32_t spacing = 1;  // clear columns between two glyphs
    std::map<std::string, Bitmap> glyphs;  // by character ("A") or by name ("heart", "space")
};

// Reads the font text (format in content/images/pixel_font.txt). On failure answers false and
// says in `error` which line is wrong.
bool parsePixelFont(const std::string& text, PixelFont& font, std::string& error);

// Lays out a line of text as one bitmap: glyphs side by side with `spacing` clear columns between
// them. "{name}" stands for a named glyph and a blank for "space". Answers false and names the
// first character the font lacks.
bool layOut(const PixelFont& font, const std::string& line, Bitmap& bitmap, std::string& error);

// Reads rows of '#' and '.' into a bitmap (the pixel-art drawings); rows must be equally long.
bool parseRows(const std::vector<std::string>& rows, Bitmap& bitmap, std::string& error);

}  // namespace images
