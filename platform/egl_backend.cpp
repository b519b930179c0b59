// Headless backend: a GL context on EGL's surfaceless platform (Mesa), no window at all.
//
// A surfaceless context has no usable default framebuffer, and a pbuffer's would not be
// sRGB-capable, so "the screen" is an sRGB8 render target of our own, which screenFramebuffer
// names for the code that draws the picture.
#include "gl/gl.h"
#include "platform/headless.h"
#include "platform/played_frames.h"
#include "platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
#include <thread>

namespace platform {

void* getProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

namespace {

struct HeadlessHost {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint screenFramebuffer = 0;
    GLuint screenTexture = 0;
    // The held state, which pumps read but do not clear; escapePressed beside it is a latch that
    // the next pump consumes.
    bool escapeDown = false;
    bool escapePressed = false;
    headless::Frame frame;

    bool recording = false;                              // write calls down, sleep on the virtual clock
    std::vector<headless::RecordedCall> calls;           // the record, in call order
    int64_t virtualMilliseconds = 0;                     // added to the monotonic clock: the time slept
    std::function<int32_t(const headless::Frame&)> presentNote;
    int64_t lastPumpNanoseconds = -1;                    // while recording; -1 before the first pump
    int64_t longestPumpGapNanoseconds = 0;
};

HeadlessHost host;

// F must match the named function's real signature, as nothing checks the cast.
template <typename F>
F fetch(const char* name) {
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// Call it straight after the failing step: eglGetError reports on the thread's latest EGL call and
// then resets the error. Code 12289, for example, is printed as 0x3001.
std::string eglFailure(const char* step) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%04X", eglGetError());
    return std::string("headless GL: ") + step + " failed (EGL error " + code +
           "); the headless backend needs Mesa's EGL with the surfaceless platform (Debian: libegl1, libgl1-mesa-dri)";
}

bool createScreen(int32_t width, int32_t height, std::string& error) {
    std::string missing;
    if (!gl::loadEntryPoints(&getProcAddress, missing)) {
        error = "headless GL: the driver lacks " + missing + "; the headless backend needs Mesa's OpenGL 4.3 (Debian: libgl1-mesa-dri)";
        return false;
    }
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &host.screenTexture);
    glBindTexture(GL_TEXTURE_2D, host.screenTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    glGenFramebuffers(1, &host.screenFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, host.screenFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, host.screenTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "headless GL: the sRGB screen target is incomplete; the GL driver cannot render to GL_SRGB8_ALPHA8";
        return false;
    }
    glViewport(0, 0, width, height);
    host.frame = headless::Frame{width, height, -1, {}};
    return true;
}

}  // namespace

// Each step needs the one before it. A failure returns with whatever was already created still in
// host, which close() then releases.
bool open(int32_t width, int32_t height, bool /*changeDisplayMode: there is no display*/, std::string& error) {
    auto getPlatformDisplay = fetch<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
    if (!getPlatformDisplay) {
        error = eglFailure("looking up eglGetPlatformDisplayEXT");
        return false;
    }
    host.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (host.display == EGL_NO_DISPLAY || !eglInitialize(host.display, &major, &minor)) {
        error = eglFailure("opening the surfaceless EGL display");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglFailure("selecting desktop OpenGL");
        return false;
    }
    // The surface type is named because EGL's default asks for window support, which a platform
    // without windows cannot offer. No pbuffer is created.
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is checked too.
    if (!eglChooseConfig(host.display, configAttribs, &config, 1, &configCount) || configCount < 1) {
        error = eglFailure("choosing an OpenGL configuration");
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    host.context = eglCreateContext(host.display, config, EGL_NO_CONTEXT, contextAttribs);
    if (host.context == EGL_NO_CONTEXT) {
        error = eglFailure("creating an OpenGL 4.3 compatibility context");
        return false;
    }
    if (!eglMakeCurrent(host.display, EGL_NO_SURFACE, EGL_NO_SURFACE, host.context)) {
        error = eglFailure("making the context current without a surface");
        return false;
    }
    // Drops an Escape left from before this open, which would otherwise end the new run at its
    // first pump.
    host.escapeDown = host.escapePressed = false;
    return createScreen(width, height, error);
}

// Reports Escape if it is held or latched, then clears the latch. A key pressed and released
// between two pumps is therefore still reported, exactly once.
bool pumpMessages() {
    bool escape = host.escapeDown || host.escapePressed;
    host.escapePressed = false;
    if (host.recording) {
        host.calls.push_back({headless::Call::Pump, escape ? 0 : 1});
        // Gaps are measured in real time without the virtual sleeps, so they show the work done
        // between pumps. The first pump only sets the starting point.
        const int64_t now = platform::monotonicNanoseconds();
        if (host.lastPumpNanoseconds >= 0) {
            host.longestPumpGapNanoseconds = std::max(host.longestPumpGapNanoseconds, now - host.lastPumpNanoseconds);
        }
        host.lastPumpNanoseconds = now;
    }
    return !escape;
}

void present() {
    headless::Frame& f = host.frame;
    f.rgba.resize(static_cast<size_t>(f.width) * static_cast<size_t>(f.height) * 4);
    GLint previousRead = 0, previousPack = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, host.screenFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, f.width, f.height, GL_RGBA, GL_UNSIGNED_BYTE, f.rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousPack);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    ++f.index;
    if (host.recording) host.calls.push_back({headless::Call::Present, host.presentNote ? host.presentNote(f) : 0});
}

void sleep(int32_t milliseconds) {
    if (host.recording) {
        host.calls.push_back({headless::Call::Sleep, milliseconds});
        // The record keeps the value as given, but zero or negative pauses must not turn the clock
        // back.
        if (milliseconds > 0) host.virtualMilliseconds += milliseconds;
        return;
    }
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t nowMilliseconds() {
    using namespace std::chrono;
    // After 250 ms of recorded sleep, a steady clock at 5000 reads 5250. The offset stays when
    // recording stops, so time does not jump back.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + host.virtualMilliseconds;
}

uint32_t screenFramebuffer() { return host.screenFramebuffer; }

const char* backendName() { return "headless (EGL)"; }

// A terminal or the test's log shows stderr.
void attachStandardStreams() {}

// A terminal or the test's log shows stderr.
void reportFailure(const std::string& sentence) { std::fprintf(stderr, "%s\n", sentence.c_str()); }

void close() {
    // Nothing was opened, or close() has already run and reset the display, so a repeated call
    // does nothing.
    if (host.display == EGL_NO_DISPLAY) return;
    // The context is released first, because EGL puts off destroying one that is still current.
    eglMakeCurrent(host.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (host.context != EGL_NO_CONTEXT) eglDestroyContext(host.display, host.context);
    // The display stays initialized: terminating it unloads Mesa's driver, whose allocations
    // still held by the libraries that stay then show up as leaks that LeakSanitizer cannot even
    // name (their module is gone). A later open initializes the same display again for free.
    // The record and the virtual clock outlive the context: a test reads them after the program
    // under test has closed its window.
    HeadlessHost kept;
    kept.recording = host.recording;
    kept.calls = std::move(host.calls);
    kept.virtualMilliseconds = host.virtualMilliseconds;
    kept.presentNote = std::move(host.presentNote);
    kept.longestPumpGapNanoseconds = host.longestPumpGapNanoseconds;
    // The remaining fields return to their defaults: lastFrame() becomes an empty frame with index
    // -1, and the unset pump time keeps the closed period out of the longest gap.
    host = std::move(kept);
}

namespace headless {

// The reference shows live state that the next present overwrites; copy the frame to keep it.
const Frame& lastFrame() { return host.frame; }
void pressEscape() { host.escapePressed = true; }
void setEscapeDown(bool down) {
    host.escapeDown = down;
    // Latching the press as well lets a release before the next pump still count as one Escape.
    if (down) host.escapePressed = true;
}

// Clears the calls and the gap but leaves the virtual clock running on from its earlier value. Set
// the present note after this call, which drops it.
void startRecording() {
    host.recording = true;
    host.calls.clear();
    // Room for 65536 calls; a longer record would allocate again.
    host.calls.reserve(1 << 16);  // recording allocates nothing while a test counts allocations
    host.lastPumpNanoseconds = -1;
    host.longestPumpGapNanoseconds = 0;
    host.presentNote = nullptr;
}
// The calls and the longest gap stay readable until the next startRecording().
void stopRecording() {
    host.recording = false;
    host.presentNote = nullptr;
}
const std::vector<RecordedCall>& recordedCalls() { return host.calls; }
// Whole milliseconds, rounded down: a gap of 16,700,000 ns reads 16.
int64_t longestPumpGapMilliseconds() { return host.longestPumpGapNanoseconds / 1000000; }
void setPresentNote(std::function<int32_t(const Frame&)> note) { host.presentNote = std::move(note); }

}  // namespace headless
}  // namespace platform
