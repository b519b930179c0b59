// The heads-up text the studio lays over the picture: a status line and the errors of the last
// reload, in the blocky pixel font of the built-in pictures, scaled by whole pixels. The text is
// laid out on the CPU into a grid of cells (one byte each), uploaded to a small integer texture on
// unit 0 and drawn by one blended pass from the top-left corner.
#pragma once

#include "base/pixel_font.h"
#include "render/shader_pass.h"

#include <cstdint>
#include <string>
#include <vector>

namespace studio {

// A cell's value; shaders/studio/heads_up.frag gives each its colour.
enum class TextKind : uint8_t { Band, Text, Error, Clear, Dim, Cursor, Rule, Curve, KeyMark, Marked };

struct TextLine {
    std::string text;  // lower case is drawn as capitals; characters the font lacks as '?'
    TextKind kind = TextKind::Text;
};

// Cells laid out for drawing: row 0 is the top row.
struct TextGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<uint8_t> cells;  // columns × rows TextKind values
    int32_t usedColumns = 0;    // the band around the text, margins included
    int32_t usedRows = 0;
};

// The glyph of a character: lower case as capitals, '?' for one the font lacks.
const images::Bitmap* headsUpGlyph(const images::PixelFont& font, char c);

// Lays the lines out one under another with a cell of margin and a clear row between lines;
// text past the grid's columns, and lines past its rows, are cut. The band is as wide as the
// longest line.
void layOutLines(const images::PixelFont& font, const std::vector<TextLine>& lines, TextGrid& grid);

// Whole screen pixels per cell at a screen height: small screens still get legible text.
int32_t headsUpScale(int32_t screenHeight);

struct HeadsUp {
    images::PixelFont font;
    ShaderPass pass;
    TextGrid grid;
    uint32_t texture = 0;  // GL_R8UI, grid-sized

    HeadsUp();

    // Reads the font, compiles the pass and creates the texture for a screen of width × height.
    // False with a sentence in `error`.
    bool create(int32_t width, int32_t height, std::string& error);
    // Lays `lines` over the picture in framebuffer 0 (width × height); nothing when empty.
    void draw(const std::vector<TextLine>& lines, int32_t width, int32_t height);
    // Lays a grid of cells made elsewhere over the picture through `gridTexture` (GL_R8UI, the
    // grid's size), from the top-left corner.
    void drawGrid(uint32_t gridTexture, const TextGrid& cells, int32_t width, int32_t height);
    void release();
};

}  // namespace studio
