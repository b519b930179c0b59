/*
 * Puts a picture held in memory into a GL texture on its fixed unit, binds it again and deletes
 * it; all of it needs a current GL context.
 */
#include "render/overlay_image.h"

#include "gl/gl.h"

void OverlayImage::upload() {
    glGenTextures(1, &texture);
    // The calls below act on the texture bound to the active unit, so binding must come first.
    bind();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void OverlayImage::bind() const {
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

void OverlayImage::release() {
    glDeleteTextures(1, &texture);
    // GL ignores name 0 when deleting, so a second release does nothing.
    texture = 0;
}
