#include "support/post_rig.h"

#include <cstring>
#include <string>

const std::vector<PostPassEntry> PostPasses = {
    {"copy", &post_shaders::copy, {{0, 0}, {1, 0}}, 0, 3, 2},
    {"ao", &post_shaders::ao, {{3, 1}}, 1, 1, 4},
    {"ao_blur_x", &post_shaders::ao_blur_x, {{4, 0}, {3, 0}}, 1, 1, 5},
    {"ao_blur_y", &post_shaders::ao_blur_y, {{5, 0}, {3, 0}}, 1, 1, 6},
    {"median", &post_shaders::median, {{2, 0}}, 0, 3, 7},
    {"ao_apply", &post_shaders::ao_apply, {{6, 0}, {7, 0}}, 0, 3, 8},
    {"bloom_down_1", &post_shaders::bloom_down_1, {{8, 0}}, 1, 3, 9},
    {"bloom_down_2", &post_shaders::bloom_down_2, {{9, 0}}, 2, 3, 10},
    {"bloom_down_3", &post_shaders::bloom_down_3, {{10, 0}}, 3, 3, 11},
    {"bloom_down_4", &post_shaders::bloom_down_4, {{11, 0}}, 4, 3, 12},
    {"bloom_down_5", &post_shaders::bloom_down_5, {{12, 0}}, 5, 3, 13},
    {"bloom_down_6", &post_shaders::bloom_down_6, {{13, 0}}, 6, 3, 14},
    {"bloom_down_7", &post_shaders::bloom_down_7, {{14, 0}}, 7, 3, 15},
    {"bloom_up_6", &post_shaders::bloom_up_6, {{15, 0}}, 6, 3, 16},
    {"bloom_up_5", &post_shaders::bloom_up_5, {{14, 0}, {16, 0}}, 5, 3, 17},
    {"bloom_up_4", &post_shaders::bloom_up_4, {{13, 0}, {17, 0}}, 4, 3, 18},
    {"bloom_up_3", &post_shaders::bloom_up_3, {{12, 0}, {18, 0}}, 3, 3, 19},
    {"bloom_up_2", &post_shaders::bloom_up_2, {{11, 0}, {19, 0}}, 2, 3, 20},
    {"bloom_up_1", &post_shaders::bloom_up_1, {{10, 0}, {20, 0}}, 1, 3, 21},
    {"bloom_up_0", &post_shaders::bloom_up_0, {{9, 0}, {21, 0}}, 0, 3, 22},
    {"bloom_mix", &post_shaders::bloom_mix, {{8, 0}, {22, 0}}, 0, 3, 23},
    {"godrays", &post_shaders::godrays, {{23, 0}}, 0, 3, 24},
    {"lens_grade", &post_shaders::lens_grade, {{24, 0}}, 0, 3, 25},
    {"hustensaft", &post_shaders::hustensaft, {{25, 0}}, 0, 3, 26},
    {"scanlines", &post_shaders::scanlines, {{26, 0}}, 0, 3, 27},
    {"output", &post_shaders::output, {{27, 0}}, 0, 3, -1},
};

const PostPassEntry& postPass(const char* name) {
    for (const PostPassEntry& entry : PostPasses)
        if (std::strcmp(entry.name, name) == 0) return entry;
    return PostPasses.front();
}

bool compilePostPass(const PostPassEntry& entry, ShaderPass& pass, std::string& diagnostic) {
    pass = ShaderPass(entry.text->text(), static_cast<int32_t>(entry.inputs.size()), entry.inputs.data(), entry.name);
    return pass.compile(diagnostic);
}

void RigTexture::create(const std::vector<Rgba>& pixels) {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, GL_RGBA, GL_FLOAT,
                 pixels.empty() ? nullptr : pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    if (levels > 1) glGenerateMipmap(GL_TEXTURE_2D);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

void RigTexture::attachSecond(const RigTexture& other) const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, other.texture, 0);
    const GLenum buffers[] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
}

void RigTexture::bindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

void RigTexture::finishRender() const {
    if (levels <= 1) return;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenerateMipmap(GL_TEXTURE_2D);
}

std::vector<Rgba> RigTexture::read() const {
    std::vector<Rgba> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

void RigTexture::release() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    framebuffer = texture = 0;
}
