#include "capture/screen_readback.h"

#include "gl/gl.h"
#include "platform/headless.h"
#include "platform/platform.h"

#include <cstring>

namespace {

// Reads of the screen into whatever is bound to GL_PIXEL_PACK_BUFFER, packed tight, leaving the
// bindings and the pack alignment as they were.
void readScreen(int32_t width, int32_t height, void* destination) {
    GLint previousRead = 0, previousPack = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, platform::screenFramebuffer());
    // Rows must follow each other without padding, since the buffers hold exactly width × height ×
    // 4 bytes. With an alignment of 8, a row 3 pixels wide would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, destination);
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
}

}  // namespace

bool ScreenReadback::create(int32_t width, int32_t height, std::string& /*error: the entry points came with the context*/) {
    width_ = width;
    height_ = height;
    bytes_ = size_t(width) * size_t(height) * 4;
    glGenBuffers(Depth, buffers_);
    for (GLuint buffer : buffers_) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes_), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    oldest_ = pending_ = 0;
    return true;
}

void ScreenReadback::start() {
    const int32_t next = (oldest_ + pending_) % Depth;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next]);
    readScreen(width_, height_, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fences_[next] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the read goes ahead while the next frame is drawn
    ++pending_;
}

bool ScreenReadback::collect(std::vector<uint8_t>& rgba) {
    GLsync fence = static_cast<GLsync>(fences_[oldest_]);
    // A frame on a software renderer takes seconds; a second at a time keeps the wait simple.
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
    fences_[oldest_] = nullptr;
    rgba.resize(bytes_);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[oldest_]);
    const void* pixels = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes_), GL_MAP_READ_BIT);
    if (pixels != nullptr) {
        std::memcpy(rgba.data(), pixels, bytes_);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    oldest_ = (oldest_ + 1) % Depth;
    --pending_;
    return pixels != nullptr;
}

void ScreenReadback::release() {
    for (void*& fence : fences_) {
        if (fence != nullptr) glDeleteSync(static_cast<GLsync>(fence));
        fence = nullptr;
    }
    if (buffers_[0] != 0) glDeleteBuffers(Depth, buffers_);
    for (uint32_t& buffer : buffers_) buffer = 0;
    oldest_ = pending_ = 0;
}
