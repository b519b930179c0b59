// Drawing the scene programs on their own, outside the frame pipeline: a target with the scene
// target's two attachments, stand-ins for the textures the render engine keeps bound while a
// scene draws, parameter settings applied by uniform name, and a few representative settings
// shared by the scene tests, the stills and the benchmark. Needs a current GL context; no test
// framework, so the benchmark can use it too.
#pragma once

#include "host/gl.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ShaderPass;

// Colour (RGBA32F) on draw buffer 0 and depth (R32F) on draw buffer 1, as the scene programs
// write them into render target 0.
struct SceneTarget {
    int32_t width;
    int32_t height;
    GLuint framebuffer = 0;
    GLuint color = 0;
    GLuint depth = 0;

    SceneTarget(int32_t w, int32_t h) : width(w), height(h) {}
    void create();
    void bind() const;
    std::vector<std::array<float, 4>> readColor() const;  // rows bottom-up
    std::vector<float> readDepth() const;                 // rows bottom-up
    void release();
};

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

// What the render engine keeps bound while a scene draws: a constant BRDF table on unit 20,
// cube maps of one shade per face on 21 (radiance), 22 (irradiance) and 23 (specular, with mip
// levels), and
// the three overlay pictures on units 2 (banner), 3 (words) and 4 (title card), linear and
// clamped to the edge.
struct SceneTextures {
    std::array<float, 2> brdfScaleBias = {.8f, .05f};
    std::array<float, 3> environment = {7, 14.5f, 11};  // about the mean of the probes' sky, times a shade per face
    std::array<GLuint, 7> names = {};

    void create(const Picture& banner, const Picture& words, const Picture& card);
    void release();
};

// Creates a 2-D texture of the picture on the unit; linear, clamped, one level.
GLuint bindPicture(int32_t unit, const Picture& picture);

// A parameter by its GLSL name; bools take value[0] != 0, the others as many components as
// their type has.
struct Setting {
    std::string_view name;
    std::array<float, 4> value;
};
using Settings = std::vector<Setting>;

// Sets every parameter of the current program to 0, then the settings in order (a later one
// wins), so a draw does not depend on the draws before it. Answers the names the program has no
// active uniform for.
std::vector<std::string> applySettings(GLuint program, std::span<const Setting> settings);

// Binds the target, makes the pass current, applies the settings and draws without demo time,
// so nothing but the settings moves the picture. Answers the names applySettings could not set.
std::vector<std::string> drawScene(const ShaderPass& pass, const SceneTarget& target, std::span<const Setting> settings);

// Settings that show each scene as it looks in the show, by name. The scene is the index of the
// scene schedule: 0 Figure, 1 Title card, 2 Lattice.
struct SceneView {
    const char* name;  // file-name friendly
    int32_t scene;
    Settings settings;
};
const std::vector<SceneView>& representativeViews();

// Linear HDR colour to 8-bit sRGB after x / (1 + x), rows turned top-down for a picture file.
std::vector<uint8_t> toneMapped(const std::vector<std::array<float, 4>>& color, int32_t width, int32_t height);

// PNG files of 8-bit RGB(A), rows from the top. Answer false (with a sentence in `error`) when
// the file cannot be read or written.
bool writePng(const std::string& path, int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
              std::string& error);
bool readPng(const std::string& path, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb, std::string& error);
