/*
 * Creates float textures behind a framebuffer and copies their pixels back to memory. create()
 * comes first, bind() before each drawing, and the read functions after it. Reading rebinds only
 * the read framebuffer, so the drawing target stays as it was.
 */
#include "support/float_target.h"

bool FloatTarget::create() {
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    // Nearest filtering also makes the texture complete with its single level; the default
    // minifying filter would expect mipmaps.
    const auto attachment = [&](GLenum format) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format == GL_R32F ? GL_RED : GL_RGBA,
                     GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    };
    color = attachment(GL_RGBA32F);
    if (attachments == ColourAndDepth) depth = attachment(GL_R32F);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glGenFramebuffers(1, &framebuffer);
    bind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth != 0) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, depth, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The enum's value doubles as the number of draw buffers: Colour is 1 and ColourAndDepth is 2,
    // so the second entry is used only when a depth texture exists.
    glDrawBuffers(attachments, buffers);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FloatTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

std::vector<std::array<float, 4>> FloatTarget::read() const {
    std::vector<std::array<float, 4>> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<float> FloatTarget::readDepth() const {
    std::vector<float> pixels(static_cast<size_t>(width * height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(0, 0, width, height, GL_RED, GL_FLOAT, pixels.data());
    return pixels;
}

// Needs the context that made the objects. The handles return to 0, which GL ignores on deletion,
// so a second call is harmless.
void FloatTarget::release() {
    glDeleteFramebuffers(1, &framebuffer);
    const GLuint textures[2] = {color, depth};
    glDeleteTextures(depth != 0 ? 2 : 1, textures);
    framebuffer = color = depth = 0;
}
