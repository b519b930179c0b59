// Stand-ins for what the render engine keeps bound while a scene draws: overlay pictures of the
// real sizes and simple lighting maps, so the scenes can be drawn without the render engine and
// their pictures do not change when its maps do. Needs a current GL context.
#pragma once

#include "gl/gl.h"

#include <array>
#include <cstdint>
#include <vector>

// One overlay picture: RGBA8, straight alpha, rows from the top of the picture down.
struct Picture {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgba;
};

// Stand-in pictures of the real sizes: the banner (480 × 16), the words (1280 × 720, one block
// per word in the quarters and the lower half) and the title card (1280 × 720, opaque lettering
// blocks above a logo at alpha 51). Fully transparent pixels are black, the borders transparent.
Picture bannerPicture();
Picture wordsPicture();
Picture titleCardPicture();

// The textures a scene samples, on the units the show gives them: a constant BRDF table, cube maps
// of one shade per face (radiance, irradiance, and specular with mip levels), and the three
// overlay pictures (banner, words, title card), linear and clamped to the edge.
struct SceneTextures {
    std::array<float, 2> brdfScaleBias = {.8f, .05f};
    std::array<float, 3> environment = {7, 14.5f, 11};  // about the mean of the probes' sky, times a shade per face
    std::array<GLuint, 7> names = {};  // BRDF table, the three cubes, banner, words, title card

    void create(const Picture& banner, const Picture& words, const Picture& card);
    void release();
};

// Creates a 2-D texture of the picture on the unit; linear, clamped, one level.
GLuint bindPicture(int32_t unit, const Picture& picture);
