/*
 * Draws a scene program into a framebuffer with two float textures and reads the pixels back.
 * drawScene binds the target, makes the program current, has applySettings write the uniforms,
 * then draws; the readers fetch what that draw left. A SceneTarget owns its GL objects from create
 * to release, and drawing or reading must fall between the two.
 */
#include "support/scene_drawing.h"

#include "render/gl_program.h"
#include "render/shader_pass.h"

#include <map>

void SceneTarget::create() {
    // Gives the texture a single level. GL's default minification filter expects mip levels, so
    // without GL_NEAREST these textures would be incomplete for sampling; nearest also keeps
    // neighbouring values from mixing.
    auto attachment = [&](GLenum format) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format == GL_R32F ? GL_RED : GL_RGBA,
                     GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    };
    // Unit 0 is free in the scene programs' unit map, so the set-up disturbs no stand-in.
    glActiveTexture(GL_TEXTURE0);
    color = attachment(GL_RGBA32F);
    depth = attachment(GL_R32F);
    // Unbound again so that a program reading unit 0 cannot sample the texture it is drawing into.
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, depth, 0);
    // A new framebuffer draws to attachment 0 only; without this list the second output would be
    // dropped. The setting is stored in the framebuffer, so bind need not repeat it.
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
}

void SceneTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

std::vector<std::array<float, 4>> SceneTarget::readColor() const {
    std::vector<std::array<float, 4>> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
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

void SceneTarget::release() {
    glDeleteFramebuffers(1, &framebuffer);
    const GLuint textures[2] = {color, depth};
    glDeleteTextures(2, textures);
    framebuffer = color = depth = 0;
}

// Works in two passes: the first notes the type of each active uniform and zeroes the plain ones,
// the second picks the glUniform call by that type. glUniform writes to the current program, so
// `program` must already be in use.
std::vector<std::string> applySettings(GLuint program, std::span<const Setting> settings) {
    std::map<std::string, GLenum, std::less<>> types;
    gl_program::forEachActiveUniform(program, [&](const char* name, int32_t, uint32_t type, int32_t location) {
        types[name] = type;
        // Uniforms keep their values between draws: start every parameter from 0.
        switch (type) {
            case GL_BOOL: glUniform1i(location, 0); break;
            case GL_FLOAT: glUniform1f(location, 0); break;
            case GL_FLOAT_VEC2: glUniform2f(location, 0, 0); break;
            case GL_FLOAT_VEC3: glUniform3f(location, 0, 0, 0); break;
            case GL_FLOAT_VEC4: glUniform4f(location, 0, 0, 0, 0); break;
            default: break;  // samplers keep their bindings
        }
    });
    std::vector<std::string> unknown;
    for (const Setting& s : settings) {
        const auto found = types.find(s.name);
        if (found == types.end()) {
            unknown.emplace_back(s.name);
            continue;
        }
        // The view need not end in a null character, which GL requires, hence the copy.
        const GLint location = glGetUniformLocation(program, std::string(s.name).c_str());
        const std::array<float, 4>& v = s.value;
        switch (found->second) {
            case GL_BOOL: glUniform1i(location, v[0] != 0); break;
            case GL_FLOAT: glUniform1f(location, v[0]); break;
            case GL_FLOAT_VEC2: glUniform2f(location, v[0], v[1]); break;
            case GL_FLOAT_VEC3: glUniform3f(location, v[0], v[1], v[2]); break;
            case GL_FLOAT_VEC4: glUniform4f(location, v[0], v[1], v[2], v[3]); break;
            // The name exists but has a type not handled here, such as a sampler; it is reported
            // like a missing one.
            default: unknown.emplace_back(s.name);
        }
    }
    return unknown;
}

std::vector<std::string> drawScene(const ShaderPass& pass, const SceneTarget& target, std::span<const Setting> settings) {
    target.bind();
    pass.use();
    std::vector<std::string> unknown = applySettings(pass.program, settings);
    pass.draw(target.width, target.height, -1);
    return unknown;
}
