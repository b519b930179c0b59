/*
 * Paints overlay pictures in memory and uploads them, with a one-texel table and three small cube
 * maps, to the texture units the scene programs read. The picture functions work on the CPU alone;
 * bindPicture and SceneTextures need a current GL context. create overwrites the stored texture
 * names, so a repeated create needs a release before it.
 */
#include "support/scene_stand_ins.h"

#include "render/texture_units.h"

#include <algorithm>

namespace {

struct Canvas {
    Picture picture;

    Canvas(int32_t w, int32_t h) : picture{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 0)} {}
    // Fills x0 <= x < x1, y0 <= y < y1 (y from the top), kept off the one-pixel border.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::array<uint8_t, 4> rgba) {
        // The clamping keeps the outermost pixels transparent, so that clamp-to-edge sampling
        // outside the picture finds alpha 0. A rectangle that is empty or wholly outside draws
        // nothing. Pixels are replaced, not blended, so the last fill wins.
        for (int32_t y = std::max(y0, 1); y < std::min(y1, picture.height - 1); ++y)
            for (int32_t x = std::max(x0, 1); x < std::min(x1, picture.width - 1); ++x)
                std::copy(rgba.begin(), rgba.end(), picture.rgba.begin() + (y * picture.width + x) * 4);
    }
    // Blocky "lettering": n letters of w × h with a gap, each a frame with a bar, like a pixel font.
    void letters(int32_t x, int32_t y, int32_t n, int32_t w, int32_t h, int32_t stroke, std::array<uint8_t, 4> rgba) {
        for (int32_t i = 0; i < n; ++i) {
            // Letters advance by their width plus two strokes: the banner's 8-pixel letters start
            // every 12 pixels, and the last of the 30 white ones covers x from 352 to 359.
            const int32_t left = x + i * (w + stroke * 2);
            fill(left, y, left + w, y + stroke, rgba);
            fill(left, y, left + stroke, y + h, rgba);
            // Odd letters get only the lower part of the right stem; with the bottom bar on every
            // third letter this gives four shapes, repeating after six letters.
            fill(left + w - stroke, y + (i % 2) * h / 2, left + w, y + h, rgba);
            fill(left, y + h / 2 - stroke / 2, left + w, y + h / 2 + stroke - stroke / 2, rgba);
            if (i % 3 == 0) fill(left, y + h - stroke, left + w, y + h, rgba);
        }
    }
};

constexpr std::array<uint8_t, 4> White = {255, 255, 255, 255};
constexpr std::array<uint8_t, 4> Black = {0, 0, 0, 255};

}  // namespace

Picture bannerPicture() {
    Canvas c(480, 16);
    c.letters(5, 4, 30, 8, 9, 2, Black);  // drop shadow
    c.letters(4, 3, 30, 8, 9, 2, White);
    return c.picture;
}

Picture wordsPicture() {
    Canvas c(1280, 720);
    // "ARE", "YOU" and "READY?!" with a black outline and a soft edge in alpha.
    struct Word {
        int32_t x, y, n;
    };
    // Widest layer first: each later one overwrites what it covers, and the reverse order would
    // bury the white. The first word's widest layer ends at x = 624, left of the picture's middle.
    for (Word word : {Word{140, 90, 3}, Word{780, 90, 3}, Word{200, 430, 7}}) {
        c.letters(word.x - 6, word.y - 6, word.n, 110, 192, 40, {0, 0, 0, 128});
        c.letters(word.x - 3, word.y - 3, word.n, 104, 186, 34, Black);
        c.letters(word.x, word.y, word.n, 98, 180, 28, White);
    }
    return c.picture;
}

Picture titleCardPicture() {
    Canvas c(1280, 720);
    c.letters(200, 80, 10, 60, 90, 14, White);
    c.letters(320, 220, 7, 60, 90, 14, White);
    c.letters(440, 470, 5, 50, 60, 10, {255, 255, 255, 51});  // the event logo
    c.fill(760, 450, 900, 560, {255, 255, 255, 51});          // the drawing
    return c.picture;
}

GLuint bindPicture(int32_t unit, const Picture& picture) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    // The first row uploaded, the top of the picture, lands at texture coordinate 0.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

void SceneTextures::create(const Picture& banner, const Picture& words, const Picture& card) {
    glGenTextures(1, &names[0]);
    glActiveTexture(GL_TEXTURE0 + BrdfUnit);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    const float brdf[2] = {brdfScaleBias[0], brdfScaleBias[1]};
    // One texel, so the lookup gives the same scale and bias at any coordinates.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, 1, 1, 0, GL_RG, GL_FLOAT, brdf);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Cubes of 4 × 4 texels, one shade per face, brighter above than below, so that surfaces
    // facing different ways differ; the specular one with its full chain, read up to level 5.
    constexpr int32_t Size = 4;
    constexpr float FaceShade[6] = {1.f, .8f, 1.6f, .35f, 1.2f, .9f};  // +x, -x, +y, -y, +z, -z
    std::vector<float> texels(Size * Size * 3);
    constexpr int32_t CubeUnits[3] = {RadianceUnit, IrradianceUnit, SpecularUnit};
    for (int32_t cube = 0; cube < 3; ++cube) {
        glGenTextures(1, &names[static_cast<size_t>(1 + cube)]);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + CubeUnits[cube]));
        glBindTexture(GL_TEXTURE_CUBE_MAP, names[static_cast<size_t>(1 + cube)]);
        for (int32_t face = 0; face < 6; ++face) {
            for (size_t i = 0; i < texels.size(); ++i) texels[i] = environment[i % 3] * FaceShade[face];
            // Uploads sizes 4, 2 and 1, the full chain that the mipmap filter needs. The smaller
            // levels read just the start of the buffer, which works because a face has one colour:
            // with the default environment, +y red is 7 × 1.6 = 11.2 throughout.
            for (int32_t level = 0, size = Size; size >= 1; ++level, size /= 2)
                glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGB32F, size, size, 0, GL_RGB,
                             GL_FLOAT, texels.data());
        }
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    names[4] = bindPicture(BannerImageUnit, banner);
    names[5] = bindPicture(WordsImageUnit, words);
    names[6] = bindPicture(TitleCardImageUnit, card);
    // Later binds then land on unit 0 and leave these textures in place.
    glActiveTexture(GL_TEXTURE0);
}

void SceneTextures::release() {
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    names = {};
}
