/*
 * Allocates the off-screen float targets that passes draw into and later passes sample. create
 * divides the full frame by 2^sizeShift, gives each texture its own unit and mip chain, and
 * attaches them to one framebuffer. A draw then goes bind, draw, finishRender, so the coarser
 * levels match what was just drawn. It all needs a current GL context.
 */
#include "render/render_target.h"

#include "gl/gl.h"

#include <algorithm>
#include <vector>

TextureFormat textureFormat(int32_t channels, TargetPrecision precision) {
    const bool half = precision == TargetPrecision::Half;
    switch (channels) {
        case 1: return {half ? GL_R16F : GL_R32F, GL_RED};
        case 2: return {half ? GL_RG16F : GL_RG32F, GL_RG};
        default: return {half ? GL_RGBA16F : GL_RGBA32F, GL_RGBA};
    }
}

void RenderTarget::create(int32_t fullWidth, int32_t fullHeight, TargetPrecision precision) {
    // Integer division rounds down: a height of 1082 with sizeShift 2 gives 270.
    const int32_t divisor = 1 << sizeShift;
    width = fullWidth / divisor;
    height = fullHeight / divisor;

    glGenFramebuffers(1, &framebuffer);
    glGenTextures(attachmentCount, textures);
    // Every level starts black and is allocated level by level: a browser fills (and warns about)
    // a texture read or mipmapped before anything was drawn into it.
    const std::vector<float> zeros(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLenum drawBuffers[MaxAttachments] = {};
    for (int32_t i = 0; i < attachmentCount; ++i) {
        const AttachmentSpec& a = attachments[i];
        const TextureFormat f = textureFormat(a.channels, precision);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + FirstTargetUnit + a.unitIndex));
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, f.internalFormat, width, height, 0, f.format, GL_FLOAT, zeros.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        if (highestLevel(i) > 0) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            // By default GL expects a mip chain down to 1×1 and treats a shorter one as
            // incomplete. With sizeShift 1 and coarsestShift 4 this chain ends at level 3.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, highestLevel(i));
            for (int32_t level = 1; level <= highestLevel(i); ++level) {
                // The shift can reach zero on a small side, say a height of 6 at level 3, but a
                // level needs at least one pixel.
                glTexImage2D(GL_TEXTURE_2D, level, f.internalFormat, std::max(1, width >> level), std::max(1, height >> level), 0,
                             f.format, GL_FLOAT, zeros.data());
            }
        } else {
            // GL's default minifying filter reads mip levels, which would leave a single-level
            // texture incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        const GLenum attachment = static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + i);
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, textures[i], 0);
        drawBuffers[i] = attachment;
    }
    // A new framebuffer writes to attachment 0 only, until this list names the others.
    glDrawBuffers(attachmentCount, drawBuffers);
}

void RenderTarget::bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
}

void RenderTarget::finishRender() const {
    // Textures without levels stay bound on their units from create: nothing to do for them.
    for (int32_t i = 0; i < attachmentCount; ++i) {
        if (highestLevel(i) == 0) continue;
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + FirstTargetUnit + attachments[i].unitIndex));
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glGenerateMipmap(GL_TEXTURE_2D);
    }
}

void RenderTarget::release() {
    glDeleteTextures(attachmentCount, textures);
    glDeleteFramebuffers(1, &framebuffer);
    // GL ignores the name 0 in deletes, so a second release does nothing.
    framebuffer = 0;
    for (uint32_t& texture : textures) texture = 0;
}
