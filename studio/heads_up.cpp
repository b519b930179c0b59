/*
 * Turns lines of text into a grid of one-byte cells and blends that grid over the finished
 * picture. create reads the font, compiles the pass and sizes both grid and texture, so it has to
 * succeed before draw shows anything. draw lays the lines out into the member grid and hands it to
 * drawGrid, which also accepts a grid and texture filled elsewhere.
 */
#include "studio/heads_up.h"

#include "embedded/demo_studio_texts.h"
#include "gl/gl.h"
#include "platform/platform.h"

#include <algorithm>
#include <cctype>

namespace studio {
namespace {

constexpr int32_t HeadsUpUnit = 0;  // no other texture of the show lives on unit 0

}  // namespace

// Null only when the font lacks both the character and '?'. The cast to unsigned char matters
// because toupper is undefined for negative values.
const images::Bitmap* headsUpGlyph(const images::PixelFont& font, char c) {
    const std::string name = c == ' ' ? std::string("space")
                                      : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    if (auto it = font.glyphs.find(name); it != font.glyphs.end()) return &it->second;
    if (auto it = font.glyphs.find("?"); it != font.glyphs.end()) return &it->second;
    return nullptr;
}

// The caller sizes the grid first: cells must hold columns × rows entries, since the writes below
// are bounded by those two numbers.
void layOutLines(const images::PixelFont& font, const std::vector<TextLine>& lines, TextGrid& grid) {
    std::fill(grid.cells.begin(), grid.cells.end(), static_cast<uint8_t>(TextKind::Band));
    grid.usedColumns = grid.usedRows = 0;
    const int32_t lineHeight = font.height + 1;
    int32_t top = 1;
    for (const TextLine& line : lines) {
        if (top + font.height + 1 > grid.rows) break;
        int32_t left = 1;
        for (char c : line.text) {
            const images::Bitmap* glyph = headsUpGlyph(font, c);
            if (glyph == nullptr) continue;
            if (left + glyph->width + 1 > grid.columns) break;
            for (int32_t y = 0; y < glyph->height; ++y) {
                for (int32_t x = 0; x < glyph->width; ++x) {
                    if (glyph->at(x, y))
                        grid.cells[static_cast<size_t>((top + y) * grid.columns + left + x)] = static_cast<uint8_t>(line.kind);
                }
            }
            left += glyph->width + font.spacing;
        }
        // left already includes the spacing after the last glyph, which is swapped for a margin:
        // one glyph 3 wide with spacing 1 leaves left at 5, and 5 cells are used, 1 + 3 + 1.
        grid.usedColumns = std::max(grid.usedColumns, left + 1 - font.spacing);
        top += lineHeight;
        grid.usedRows = top;
    }
}

// Integer division: 1080 gives 3, 720 gives 2, and 240 gives 0, raised to 1.
int32_t headsUpScale(int32_t screenHeight) { return std::max(1, screenHeight / 300); }

HeadsUp::HeadsUp() : pass(studio_texts::heads_up_frag.text(), 0, nullptr, "shaders/studio/heads_up.frag") {}

bool HeadsUp::create(int32_t width, int32_t height, std::string& error) {
    if (!images::parsePixelFont(studio_texts::pixel_font.text(), font, error)) {
        error = "the heads-up font " + std::string(studio_texts::pixel_font.name) + " is damaged: " + error;
        return false;
    }
    if (!pass.compile(error)) return false;
    const int32_t scale = headsUpScale(height);
    grid.columns = std::max(1, width / scale);
    // Room for eight lines at most. With a font 5 cells high that is 49 rows: the eighth line
    // starts at row 43 and ends with its margin at 49. The font must be parsed before this.
    grid.rows = std::min(std::max(1, height / scale), 8 * (font.height + 1) + 1);
    grid.cells.assign(static_cast<size_t>(grid.columns * grid.rows), 0);
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0 + HeadsUpUnit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, grid.columns, grid.rows, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
    // Integer textures cannot be filtered linearly, and the default minifying filter would want
    // mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void HeadsUp::draw(const std::vector<TextLine>& lines, int32_t width, int32_t height) {
    if (lines.empty() || texture == 0) return;
    layOutLines(font, lines, grid);
    drawGrid(texture, grid, width, height);
}

void HeadsUp::drawGrid(uint32_t gridTexture, const TextGrid& cells, int32_t width, int32_t height) {
    glActiveTexture(GL_TEXTURE0 + HeadsUpUnit);
    glBindTexture(GL_TEXTURE_2D, gridTexture);
    // Rows are packed bytes; at the default alignment of 4, a grid of 635 columns would be read as
    // if each row took 636.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, cells.columns, cells.rows, GL_RED_INTEGER, GL_UNSIGNED_BYTE, cells.cells.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

    glBindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pass.use();
    glUniform2f(0, static_cast<float>(width), static_cast<float>(height));
    glUniform1f(1, static_cast<float>(headsUpScale(height)));
    glUniform2f(2, static_cast<float>(cells.usedColumns), static_cast<float>(cells.usedRows));
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_BLEND);
}

void HeadsUp::release() {
    pass.release();
    if (texture != 0) glDeleteTextures(1, &texture);
    texture = 0;
}

}  // namespace studio
