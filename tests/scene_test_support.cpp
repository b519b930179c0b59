/*
 * Draws a scene program into an off-screen float target and reads the pixels back, so tests can
 * check exact values or compare 8-bit pictures. Pictures drawn in code and flat lighting maps are
 * bound to fixed texture units first. drawScene then sets a program's uniforms from a list of
 * named settings and draws into a created SceneTarget, whose two attachments are read back
 * separately. Pixels read from GL start at the bottom row, while Picture and PNG data start at the
 * top, and toneMapped flips between the two. The GL parts need a current context and change its
 * bindings as they go.
 */
#include "tests/scene_test_support.h"

#include "render/shader_pass.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

// ---- target

void SceneTarget::create() {
    auto attachment = [&](GLenum format) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // Passing nullptr allocates the storage without filling it, so the contents are undefined
        // until a draw writes every pixel.
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format == GL_R32F ? GL_RED : GL_RGBA,
                     GL_FLOAT, nullptr);
        // Just level 0 exists, so the default mipmapped minifying filter would leave the texture
        // incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    };
    // Unit 0 is free in the scene programs' unit map, so the set-up disturbs no stand-in.
    glActiveTexture(GL_TEXTURE0);
    // Float formats keep values outside 0 to 1, such as the depth of 1000 that the title card
    // tests expect where nothing is drawn.
    color = attachment(GL_RGBA32F);
    // The scene's depth is an ordinary red colour attachment written by the shader, not a GL depth
    // buffer, so it comes back unclamped and in the shader's own units.
    depth = attachment(GL_R32F);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, depth, 0);
    // A new framebuffer writes to attachment 0 alone; this list also sends fragment output 1 to
    // the depth texture. It is stored in the framebuffer object, so bind need not repeat it.
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
}

void SceneTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

// Pixel (x, y) is at y * width + x with y = 0 at the bottom. A pixel takes 16 bytes here and 4 in
// readDepth, so GL's default 4-byte row alignment adds no padding at any width.
std::vector<std::array<float, 4>> SceneTarget::readColor() const {
    std::vector<std::array<float, 4>> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // The read buffer is remembered by the framebuffer, so each reader selects its own attachment
    // instead of relying on which one was read last.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<float> SceneTarget::readDepth() const {
    std::vector<float> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(0, 0, width, height, GL_RED, GL_FLOAT, pixels.data());
    return pixels;
}

// GL ignores the name 0, so clearing the names makes a second release harmless.
void SceneTarget::release() {
    glDeleteFramebuffers(1, &framebuffer);
    const GLuint textures[2] = {color, depth};
    glDeleteTextures(2, textures);
    framebuffer = color = depth = 0;
}

// ---- stand-in pictures

namespace {

// A picture that starts as transparent black and is painted by overwriting, without blending. fill
// keeps the outermost pixels transparent, so a clamped lookup outside the picture finds alpha 0
// instead of a smeared edge colour.
struct Canvas {
    Picture picture;

    Canvas(int32_t w, int32_t h) : picture{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 0)} {}
    // Fills x0 <= x < x1, y0 <= y < y1 (y from the top), kept off the one-pixel border.
    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::array<uint8_t, 4> rgba) {
        // On the 480 × 16 banner, even a fill of the whole area writes just columns 1 to 478 and
        // rows 1 to 14.
        for (int32_t y = std::max(y0, 1); y < std::min(y1, picture.height - 1); ++y)
            for (int32_t x = std::max(x0, 1); x < std::min(x1, picture.width - 1); ++x)
                std::copy(rgba.begin(), rgba.end(), picture.rgba.begin() + (y * picture.width + x) * 4);
    }
    // Blocky "lettering": n letters of w × h with a gap, each a frame with a bar, like a pixel font.
    void letters(int32_t x, int32_t y, int32_t n, int32_t w, int32_t h, int32_t stroke, std::array<uint8_t, 4> rgba) {
        for (int32_t i = 0; i < n; ++i) {
            // The gap is two strokes wide. With w = 8 and stroke = 2 a letter starts every 12
            // pixels, so the banner's 30 white letters run from x = 4 to 4 + 29 · 12 + 8 = 360.
            const int32_t left = x + i * (w + stroke * 2);
            fill(left, y, left + w, y + stroke, rgba);
            fill(left, y, left + stroke, y + h, rgba);
            // Odd letters start their right stroke half way down, and below only every third
            // letter gets a bottom bar, so neighbouring letters differ and a shifted or mirrored
            // picture shows.
            fill(left + w - stroke, y + (i % 2) * h / 2, left + w, y + h, rgba);
            // Subtracting stroke / 2 at both ends keeps the bar exactly stroke rows thick even
            // when stroke is odd.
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
    // The shadow lies one pixel right and down and has to be drawn first, because the white
    // letters replace whatever they cover.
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
    // The strobe test expects each word in its own part of the picture: two in the upper quarters,
    // the third in the lower half. The widest shape of the first word ends at 134 + 2 · 190 + 110
    // = 624, left of the middle at 640, and the second starts at 774. The upper words end at row
    // 84 + 192 = 276, above the middle at 360.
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
    // Alpha 51 is 51 / 255 = .2. The last letter and the rectangle below share columns 760 to 769,
    // which stay at .2 because fill replaces pixels instead of adding to them.
    c.letters(440, 470, 5, 50, 60, 10, {255, 255, 255, 51});  // the event logo
    c.fill(760, 450, 900, 560, {255, 255, 255, 51});          // the drawing
    return c.picture;
}

// ---- stand-in textures

GLuint bindPicture(int32_t unit, const Picture& picture) {
    // The caller owns the returned texture and must delete it. The given unit stays active with
    // the texture bound, so callers that bind more textures have to select their unit again.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    // The top row is uploaded first, so texture coordinate 0 is the top of the picture. GL_RGBA8
    // applies no sRGB decoding: the shader reads byte / 255.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

void SceneTextures::create(const Picture& banner, const Picture& words, const Picture& card) {
    // The order within names matters to the tests: 0 is the lookup table, 1 to 3 the cubes, and 4
    // to 6 the banner, words and card, which tests put back on units 2, 3 and 4 by index.
    glGenTextures(1, &names[0]);
    glActiveTexture(GL_TEXTURE0 + 20);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    // With a single texel, every lookup gives the same scale and bias whatever its coordinates.
    const float brdf[2] = {brdfScaleBias[0], brdfScaleBias[1]};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RG32F, 1, 1, 0, GL_RG, GL_FLOAT, brdf);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Cubes of 4 × 4 texels, one shade per face, brighter above than below, so that surfaces
    // facing different ways differ; the specular one with its full chain, read up to level 5.
    constexpr int32_t Size = 4;
    constexpr float FaceShade[6] = {1.f, .8f, 1.6f, .35f, 1.2f, .9f};  // +x, -x, +y, -y, +z, -z
    // Sized for the largest level. Smaller levels read just the start of it, which works because a
    // face has one colour throughout.
    std::vector<float> texels(Size * Size * 3);
    for (int32_t cube = 0; cube < 3; ++cube) {
        glGenTextures(1, &names[static_cast<size_t>(1 + cube)]);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + 21 + cube));
        glBindTexture(GL_TEXTURE_CUBE_MAP, names[static_cast<size_t>(1 + cube)]);
        for (int32_t face = 0; face < 6; ++face) {
            // i % 3 selects the colour channel, so the +y face holds environment × 1.6 and the -y
            // face environment × .35.
            for (size_t i = 0; i < texels.size(); ++i) texels[i] = environment[i % 3] * FaceShade[face];
            // Sizes 4, 2 and 1 become levels 0, 1 and 2. The mipmapped filter needs the chain down
            // to 1 × 1 for the cube to be complete; lookups at higher levels are clamped to level
            // 2.
            for (int32_t level = 0, size = Size; size >= 1; ++level, size /= 2)
                glTexImage2D(static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), level, GL_RGB32F, size, size, 0, GL_RGB,
                             GL_FLOAT, texels.data());
        }
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    names[4] = bindPicture(2, banner);
    names[5] = bindPicture(3, words);
    names[6] = bindPicture(4, card);
    // bindPicture left unit 4 active, where a later glBindTexture would replace the card.
    glActiveTexture(GL_TEXTURE0);
}

void SceneTextures::release() {
    glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
    names = {};
}

// ---- settings

std::vector<std::string> applySettings(GLuint program, std::span<const Setting> settings) {
    // The program must already be current, since glUniform writes to the current one. The first
    // loop records the type of each active uniform and clears it; the second writes the settings
    // in list order, so the last of several entries with one name wins. Names that match no active
    // uniform are returned, including uniforms the shader compiler dropped as unused.
    std::map<std::string, GLenum, std::less<>> types;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
        types[name] = type;
        // Uniforms keep their values between draws: start every parameter from 0.
        const GLint location = glGetUniformLocation(program, name);
        switch (type) {
            case GL_BOOL: glUniform1i(location, 0); break;
            case GL_FLOAT: glUniform1f(location, 0); break;
            case GL_FLOAT_VEC2: glUniform2f(location, 0, 0); break;
            case GL_FLOAT_VEC3: glUniform3f(location, 0, 0, 0); break;
            case GL_FLOAT_VEC4: glUniform4f(location, 0, 0, 0, 0); break;
            default: break;  // samplers keep their bindings
        }
    }
    std::vector<std::string> unknown;
    for (const Setting& s : settings) {
        const auto found = types.find(s.name);
        if (found == types.end()) {
            unknown.emplace_back(s.name);
            continue;
        }
        const GLint location = glGetUniformLocation(program, std::string(s.name).c_str());
        const std::array<float, 4>& v = s.value;
        switch (found->second) {
            // Any non-zero first component counts as true. Components beyond the uniform's size
            // are ignored.
            case GL_BOOL: glUniform1i(location, v[0] != 0); break;
            case GL_FLOAT: glUniform1f(location, v[0]); break;
            case GL_FLOAT_VEC2: glUniform2f(location, v[0], v[1]); break;
            case GL_FLOAT_VEC3: glUniform3f(location, v[0], v[1], v[2]); break;
            case GL_FLOAT_VEC4: glUniform4f(location, v[0], v[1], v[2], v[3]); break;
            // The uniform exists but has a type not handled here, so it is reported as well,
            // because nothing was set.
            default: unknown.emplace_back(s.name);
        }
    }
    return unknown;
}

std::vector<std::string> drawScene(const ShaderPass& pass, const SceneTarget& target, std::span<const Setting> settings) {
    // The target stays bound after the draw. use has to come before applySettings, which writes to
    // the current program.
    target.bind();
    pass.use();
    std::vector<std::string> unknown = applySettings(pass.program, settings);
    pass.draw(target.width, target.height, -1);
    return unknown;
}

// ---- representative views

namespace {

// A quaternion (x, y, z, w) turning by `pitch` about x (negative looks down), then by `yaw`
// about y (positive turns left).
std::array<float, 4> lookRotation(float yaw, float pitch) {
    // Angles are in radians; the half angles give the unit quaternion yaw · pitch. For example,
    // (-1.3, 0) gives about (0, -.605, 0, .796), and (0, 0) gives the identity (0, 0, 0, 1).
    const float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2), cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    return {cy * sp, sy * cp, -sy * sp, cy * cp};
}

// Parameters not listed here are drawn as 0, because applySettings clears them; that leaves the
// 2-D mode and the banner off. Exposure is a power of two: -4.195 scales colours by about .055.
Settings figureBase() {
    return {
        {"camera_position", {1.6f, 1.5f, 5.8f}},
        {"camera_rotation", lookRotation(.2f, -.14f)},
        {"camera_focal_length", {.035f}},
        {"camera_exposure_qx_float", {-4.195f}},
        {"main_marching_distance", {60}},
        {"main_ground_plane_enabled_qx_bool", {1}},
        {"aman_2D_camera_width_qx_float", {10}},
        {"aman_domrep_cell_qx_vec2", {1.6f, 1.6f}},
        {"aman_color_qx_color", {.8f, .8f, .8f}},
        {"aman_hand_up_left", {1}},
        {"aman_glow_pixel_intensity_qx_float", {.01f}},
        {"aman_glow_eye_intensity_qx_float", {.01f}},
        {"aman_glow_body_intensity_qx_float", {.0005f}},
        {"aman_glowgroup_size_qx_float", {5}},
        {"aman_glowgroup_offset_qx_float", {3}},
        {"aman_cut_h_qx_float", {0}},
        {"plate_show_color_qx_bool", {1}},
        {"plate_glow_intensity_qx_float", {.01f}},
        {"plate_glow_random_seed_qx_float", {0}},
        {"matrix_prism_r_qx_float", {5}},
        {"spot1_pos_qx_vec3", {-3, 4, 2}},
        {"spot1_dir_qx_vec2", {.75f, .45f}},
        {"spot1_angle_qx_float", {.1f}},
        {"spot1_power_qx_float", {1}},
        {"spot2_pos_qx_vec3", {0, 4, 2}},
        {"spot2_dir_qx_vec2", {.75f, .45f}},
        {"spot2_angle_qx_float", {.1f}},
        {"spot2_power_qx_float", {1}},
        {"spot3_pos_qx_vec3", {3, 4, 2}},
        {"spot3_dir_qx_vec2", {.75f, .45f}},
        {"spot3_angle_qx_float", {.1f}},
        {"spot3_power_qx_float", {1}},
        {"overlay_scale", {1}},
    };
}

// overlay_brightness is listed although no words are shown here: it multiplies their colour, so at
// the cleared value 0 the words in lattice_words could not turn white.
Settings latticeBase() {
    return {
        {"camera_position", {-2.5f, .3f, 1.6f}},  // inside the tube of cell (0, 0)
        {"camera_rotation", lookRotation(-1.3f, 0)},
        {"camera_focal_length", {.02f}},
        {"camera_exposure_qx_float", {-4.195f}},
        {"main_marching_distance", {60}},
        {"aman_2D_camera_width_qx_float", {10}},
        {"aman_domrep_cell_qx_vec2", {8, 8}},
        {"matrix_prism_r_qx_float", {2.5f}},
        {"matrix_aman_glow_intensity_qx_float", {.036f}},
        {"matrix_rand_amp_qx_float", {4}},
        {"matrix_rand_freq_qx_float", {1}},
        {"matrix_rand_phase_qx_float", {.3f}},
        {"matrix_rand_rot_qx_float", {.1f}},
        {"matrix_translation_qx_float", {2}},
        {"matrix_fog_lightnesss_qx_float", {.05f}},
        {"aman_hand_up_left", {1}},
        {"aman_hand_up_right", {0}},
        {"overlay_scale", {1}},
        {"overlay_brightness", {1}},
        {"post_strobo_gamma", {1}},
    };
}

// Appends without removing earlier entries and relies on applySettings letting the last one win:
// figure_2d holds exposure -4.195 and then 0, and is drawn with 0.
Settings with(Settings base, std::initializer_list<Setting> more) {
    base.insert(base.end(), more);
    return base;
}

}  // namespace

// The name is both the key tests look a view up by and the file name of its reference picture, so
// renaming one means renaming the other. The number selects the program: 0 figure, 1 title card, 2
// lattice. In lattice_words the strobe of .2 lies below the flash's start at .33, so the words
// appear inverted without any flash.
const std::vector<SceneView>& representativeViews() {
    static const std::vector<SceneView> views = {
        {"figure_solo", 0, figureBase()},
        {"figure_field", 0,
         with(figureBase(), {{"aman_domrep_qx_bool", {1}},
                             {"camera_position", {-2.5f, 3.2f, -3}},
                             {"camera_rotation", lookRotation(-2.3f, -.35f)},
                             {"aman_hand_up_solo_qx_bool", {1}},
                             {"aman_hand_up_right", {1}},
                             {"aman_single_jump_height_qx_float", {3}},
                             {"aman_eye_switch_qx_bool", {1}},
                             {"aman_ceiling_qx_bool", {1}}})},
        {"figure_2d", 0,
         with(figureBase(), {{"aman_2D_mode_qx_bool", {1}},
                             {"aman_2D_camera_width_qx_float", {1.7f}},
                             {"camera_position", {.6f, 1.55f, 5}},
                             {"camera_rotation", {0, 0, 0, 1}},
                             {"aman_jump_h_qx_float", {3}},
                             {"aman_jump_anim_qx_float", {.25f}},
                             {"overlay_visible_qx_loves_mirova_qx_bool", {1}},
                             {"overlay_offset_x", {0}},
                             {"overlay_offset_y", {-.85f}},
                             {"overlay_scale", {1}},
                             {"camera_exposure_qx_float", {0}}})},
        {"lattice_inside", 2, latticeBase()},
        {"lattice_outside", 2,
         with(latticeBase(), {{"camera_position", {-4, 4, 4}}, {"camera_rotation", lookRotation(-1.3f, -.22f)}})},
        {"lattice_words", 2,
         with(latticeBase(), {{"camera_position", {-4, 4, 4}},
                              {"camera_rotation", lookRotation(-1.3f, -.22f)},
                              {"overlay_visible_are_you_ready_qx_float", {3}},
                              {"overlay_strobo_qx_float", {.2f}}})},
        {"title_card", 1,
         {{"overlay_offset_x", {0}},
          {"overlay_offset_y", {0}},
          {"overlay_scale", {1}},
          {"overlay_brightness", {1}},
          {"camera_exposure_qx_float", {0}}}},
    };
    return views;
}

// ---- pictures

std::vector<uint8_t> toneMapped(const std::vector<std::array<float, 4>>& color, int32_t width, int32_t height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width * height * 3));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                // height - 1 - y turns GL's bottom row first into PNG's top row first. The
                // argument order matters: std::max returns its first argument when that is NaN, so
                // NaN reaches the isfinite test and becomes white like infinity, whereas negative
                // values become 0.
                const float v = std::max(color[static_cast<size_t>((height - 1 - y) * width + x)][static_cast<size_t>(c)], 0.f);
                const float mapped = std::isfinite(v) ? v / (1 + v) : 1.f;
                // The sRGB curve, linear near black. A colour value of 1 maps to .5, encodes to
                // about .735 and is stored as 188.
                const float encoded = mapped <= .0031308f ? 12.92f * mapped : 1.055f * std::pow(mapped, 1 / 2.4f) - .055f;
                rgb[static_cast<size_t>((y * width + x) * 3 + c)] = static_cast<uint8_t>(std::lround(encoded * 255));
            }
    return rgb;
}

bool writePng(const std::string& path, int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
              std::string& error) {
    // libpng's simplified interface requires a zeroed structure with its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // A row stride of 0 means tightly packed rows, top row first. error is written only on
    // failure.
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) == 0) {
        error = "cannot write '" + path + "' (" + image.message + "); check that its folder exists and is writable.";
        return false;
    }
    return true;
}

bool readPng(const std::string& path, int32_t& width, int32_t& height, std::vector<uint8_t>& rgb, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        error = "cannot read '" + path + "' (" + image.message + ").";
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it; begin_read filled
    // in the file's own format. The pixels then arrive as 3 bytes each whatever the file holds.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // This call also frees the decoder state from begin_read, so a return added between the two
    // would need png_image_free. width and height are assigned only after it succeeds, while rgb
    // has been resized even on failure.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        error = "cannot decode '" + path + "' (" + image.message + ").";
        return false;
    }
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return true;
}
