// Drives the post passes outside the frame pipeline, for the GLSL tests and the post benchmark:
// the passes of the pipeline table with their input lists and target sizes, textures with chosen contents on the
// units the passes read, and targets that stay bound on their units like render targets.
#pragma once

#include "embedded/demo_post_shaders.h"
#include "gl/gl.h"
#include "render/shader_pass.h"
#include "shaders/pipeline_table.h"

#include <array>
#include <cstdint>
#include <vector>

using Rgba = std::array<float, 4>;

// One post pass as the frame pipeline draws it.
// The location of uniform `name` in the current program (-1 when it has none): the tests and
// benchmarks set a program's parameters by name, whatever locations the timeline gave them.
int32_t uniformLocation(const char* name);

struct PostPassEntry {
    const char* name;
    const EmbeddedFile* text;
    std::vector<PassInput> inputs;  // (unitIndex, lodBias) in list order
    int32_t sizeShift;              // target size: the full frame / 2^sizeShift
    int32_t channels;               // of the target's first attachment
    int32_t unitIndex;              // of the target's first attachment; −1 for the screen
};

// The passes of the pipeline table in drawing order.
extern const std::vector<PostPassEntry> PostPasses;
const PostPassEntry& postPass(const char* name);

// A texture on a fixed unit with a framebuffer drawing into its level 0 (rows bottom-up).
struct RigTexture {
    int32_t unit;    // absolute texture unit: FirstTargetUnit + unitIndex for targets, BannerImageUnit for the banner
    int32_t width;
    int32_t height;
    int32_t levels = 1;                  // mip levels, rebuilt by finishRender
    GLenum internalFormat = GL_RGBA32F;  // RGBA32F keeps test values exact; the benchmark uses the show's formats
    GLuint texture = 0;
    GLuint framebuffer = 0;

    // Allocates the texture on its unit (linear filtering, clamp to edge) and its framebuffer;
    // fills level 0 when pixels are given (width × height, rows bottom-up).
    void create(const std::vector<Rgba>& pixels = {});
    // Makes `other` colour attachment 1 of this framebuffer (a pass with two outputs).
    void attachSecond(const RigTexture& other) const;
    void bindForDrawing() const;
    void finishRender() const;
    std::vector<Rgba> read() const;
    void release();
};

// A compiled pass; compile failures are returned with the driver's log in `diagnostic`.
bool compilePostPass(const PostPassEntry& entry, ShaderPass& pass, std::string& diagnostic);

// Draws `pass` into `target` without a demo time; setUniforms runs with the program current.
template <class SetUniforms>
void drawPostPass(const ShaderPass& pass, const RigTexture& target, SetUniforms setUniforms) {
    target.bindForDrawing();
    pass.use();
    setUniforms();
    pass.draw(target.width, target.height, -1);
    target.finishRender();
}
inline void drawPostPass(const ShaderPass& pass, const RigTexture& target) { drawPostPass(pass, target, [] {}); }

// The same colour in every pixel.
inline std::vector<Rgba> uniformPixels(int32_t width, int32_t height, Rgba colour) {
    return std::vector<Rgba>(static_cast<size_t>(width * height), colour);
}
