/*
 * Reads the screen back through a ring of pixel buffers, so that drawing need not wait for the
 * copy. start() puts a read and a fence into the slot after those in flight; collect() waits on
 * the oldest fence, maps its buffer, copies the pixels out and moves the ring on. create() must
 * succeed first, because it fetches the GL calls that the other methods use without checking them.
 */
#include "capture/screen_readback.h"

#include "gl/gl.h"
#include "platform/headless.h"
#include "platform/platform.h"

#include <cstring>

namespace {

// Buffer objects and fences serve only the capture, so they are fetched here rather than by
// every program that draws.
struct BufferCalls {
    PFNGLGENBUFFERSPROC genBuffers = nullptr;
    PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
    PFNGLBINDBUFFERPROC bindBuffer = nullptr;
    PFNGLBUFFERDATAPROC bufferData = nullptr;
    PFNGLMAPBUFFERRANGEPROC mapBufferRange = nullptr;
    PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;
    PFNGLFLUSHPROC flush = nullptr;
};

// One table shared by all ScreenReadback objects, filled by create().
BufferCalls calls;

// Adds the name to `missing` on failure, so that one error can list all the absent calls, as in
// "glFenceSync, glFlush".
template <typename F>
bool fetch(F& function, const char* name, std::string& missing) {
    function = reinterpret_cast<F>(platform::getProcAddress(name));
    if (function == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(name);
    return function != nullptr;
}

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

bool ScreenReadback::create(int32_t width, int32_t height, std::string& error) {
    std::string missing;
    bool found = fetch(calls.genBuffers, "glGenBuffers", missing);
    // fetch stands before the && so that it runs even after an earlier failure; the other way
    // round, the list of missing calls would stop at the first.
    found = fetch(calls.deleteBuffers, "glDeleteBuffers", missing) && found;
    found = fetch(calls.bindBuffer, "glBindBuffer", missing) && found;
    found = fetch(calls.bufferData, "glBufferData", missing) && found;
    found = fetch(calls.mapBufferRange, "glMapBufferRange", missing) && found;
    found = fetch(calls.unmapBuffer, "glUnmapBuffer", missing) && found;
    found = fetch(calls.fenceSync, "glFenceSync", missing) && found;
    found = fetch(calls.clientWaitSync, "glClientWaitSync", missing) && found;
    found = fetch(calls.deleteSync, "glDeleteSync", missing) && found;
    found = fetch(calls.flush, "glFlush", missing) && found;
    if (!found) {
        error = "the GL driver lacks " + missing + ", which reading frames back needs; update Mesa";
        return false;
    }
    width_ = width;
    height_ = height;
    // Widened before multiplying, so that the product is not formed in 32-bit integers.
    bytes_ = size_t(width) * size_t(height) * 4;
    calls.genBuffers(Depth, buffers_);
    for (GLuint buffer : buffers_) {
        calls.bindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
        // The null pointer allocates the storage without filling it.
        calls.bufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes_), nullptr, GL_STREAM_READ);
    }
    calls.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    oldest_ = pending_ = 0;
    return true;
}

void ScreenReadback::start() {
    // The first free slot: with oldest_ 1 and pending_ 1, (1 + 1) % 2 gives 0. With Depth reads
    // pending this would be the oldest slot, still uncollected.
    const int32_t next = (oldest_ + pending_) % Depth;
    calls.bindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next]);
    // With a pack buffer bound, the destination is an offset into it, so null means its first
    // byte.
    readScreen(width_, height_, nullptr);
    calls.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Placed after the read, so that its signal covers the read as well.
    fences_[next] = calls.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    calls.flush();  // the read goes ahead while the next frame is drawn
    ++pending_;
}

bool ScreenReadback::collect(std::vector<uint8_t>& rgba) {
    GLsync fence = static_cast<GLsync>(fences_[oldest_]);
    // A frame on a software renderer takes seconds; a second at a time keeps the wait simple.
    while (calls.clientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000) == GL_TIMEOUT_EXPIRED) {
    }
    // Any answer but a timeout ends the wait, a failed one included; the mapping below then
    // decides the result.
    calls.deleteSync(fence);
    fences_[oldest_] = nullptr;
    rgba.resize(bytes_);
    calls.bindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[oldest_]);
    const void* pixels = calls.mapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes_), GL_MAP_READ_BIT);
    if (pixels != nullptr) {
        std::memcpy(rgba.data(), pixels, bytes_);
        calls.unmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    calls.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The slot is given up even when mapping failed, so the next call goes on to the following
    // frame. `rgba` then has the right size but not this frame's pixels.
    oldest_ = (oldest_ + 1) % Depth;
    --pending_;
    return pixels != nullptr;
}

void ScreenReadback::release() {
    for (void*& fence : fences_) {
        if (fence != nullptr) calls.deleteSync(static_cast<GLsync>(fence));
        fence = nullptr;
    }
    // GL never hands out 0 as a buffer name, so 0 means that none were made. The names are zeroed
    // below, so a second release deletes nothing.
    if (buffers_[0] != 0) calls.deleteBuffers(Depth, buffers_);
    for (uint32_t& buffer : buffers_) buffer = 0;
    oldest_ = pending_ = 0;
}
