// Desktop backend on SDL2: one full-screen window with a GL 4.3 compatibility context and an
// sRGB-capable default framebuffer.
//
// When the display is smaller than the picture and refuses the mode change, the window covers
// the display as it is and the picture is drawn into a picture-sized sRGB framebuffer of our own
// (framebuffer 0 is mapped to it, as the headless backend does); present() scales it to fit the
// window, keeping its aspect, with black bars.
#include "platform/platform.h"

#include "gl/gl.h"

#include <SDL.h>

#include <algorithm>

#include <cstdio>

namespace platform {
namespace {

struct DesktopHost {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool escapePressed = false;  // a press seen since the previous pump
    bool quitRequested = false;

    int32_t pictureWidth = 0;    // the picture's size as opened (pixels)
    int32_t pictureHeight = 0;
    GLuint pictureFramebuffer = 0;  // the screen as the program draws it, when fitting; 0 otherwise
    GLuint pictureTexture = 0;
};

DesktopHost host;

std::string sdlFailure(const char* step, const std::string& advice) {
    return std::string("desktop window: ") + step + " failed (" + SDL_GetError() + "); " + advice;
}

// What to do when no display could be opened, as far as the environment tells which one was meant.
std::string displayAdvice() {
    const char* x = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (x && x[0] != '\0') {
        return std::string("the display ") + x +
               " could not be opened: is its X server running? Run the demo in that desktop session or under xvfb-run";
    }
    if (wayland && wayland[0] != '\0') {
        return std::string("the Wayland display ") + wayland +
               " could not be opened: is its compositor running? Run the demo in that desktop session or under xvfb-run";
    }
    return "neither DISPLAY nor WAYLAND_DISPLAY is set; run the demo in a desktop session or under xvfb-run";
}

void requestContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
}

// The picture's own framebuffer, for a window smaller than the picture.
void createPictureFramebuffer() {
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glGenTextures(1, &host.pictureTexture);
    glBindTexture(GL_TEXTURE_2D, host.pictureTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, host.pictureWidth, host.pictureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));
    glGenFramebuffers(1, &host.pictureFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, host.pictureFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, host.pictureTexture, 0);
}

// Copies the picture into the window, scaled to fit with black bars.
void presentFitted() {
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(host.window, &windowWidth, &windowHeight);
    // The largest picture-shaped rectangle inside the window, centred.
    const double scale = std::min(static_cast<double>(windowWidth) / host.pictureWidth,
                                  static_cast<double>(windowHeight) / host.pictureHeight);
    const auto w = static_cast<GLint>(host.pictureWidth * scale);
    const auto h = static_cast<GLint>(host.pictureHeight * scale);
    const GLint x = (windowWidth - w) / 2, y = (windowHeight - h) / 2;

    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    const GLboolean srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_FRAMEBUFFER_SRGB);  // the picture is already encoded: copy it as it stands
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, host.pictureFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const GLfloat black[4] = {0, 0, 0, 1};
    glClearBufferfv(GL_COLOR, 0, black);
    glBlitFramebuffer(0, 0, host.pictureWidth, host.pictureHeight, x, y, x + w, y + h, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    if (srgb) glEnable(GL_FRAMEBUFFER_SRGB);
    if (scissor) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}

SDL_Window* createWindow(int32_t width, int32_t height, Uint32 fullscreen) {
    // A desktop-sized window is made at the display's own place and size: without a window
    // manager to enlarge it, a picture-sized one would hang off a smaller display's edges.
    SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_UNDEFINED), static_cast<int>(SDL_WINDOWPOS_UNDEFINED), width, height};
    if (fullscreen == SDL_WINDOW_FULLSCREEN_DESKTOP) SDL_GetDisplayBounds(0, &place);
    return SDL_CreateWindow(WindowTitle, place.x, place.y, place.w, place.h, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | fullscreen);
}

// Whether the display (the first one, where the window opens) offers a mode of at least
// width × height; when it does not, the mode change would be refused and the window left hanging
// off the display's edges.
bool displayOffersTheMode(int32_t width, int32_t height) {
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest{};
    return SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr && closest.w >= width && closest.h >= height;
}

}  // namespace

bool open(int32_t width, int32_t height, bool changeDisplayMode, std::string& error) {
    // The program handles SIGINT and SIGTERM itself (it ends the way Escape does).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // An X display named without a Wayland one: X alone is tried, so a display that is not there
    // gets one message, not Wayland's complaint about its runtime folder as well.
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!(wayland && wayland[0] != '\0') && SDL_getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = sdlFailure("opening the display", displayAdvice());
        SDL_Quit();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; the show would then play
    // unseen and never be ended by a key. Only take them when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
        error = std::string("desktop window: no display found (SDL could only offer its '") + driver + "' driver); " +
                displayAdvice();
        SDL_Quit();
        return false;
    }
    requestContextAttributes();

    // A true mode change where the display offers it, otherwise a window that covers the desktop;
    // the picture keeps its fixed width × height either way.
    if (changeDisplayMode && displayOffersTheMode(width, height)) {
        host.window = createWindow(width, height, SDL_WINDOW_FULLSCREEN);
    }
    if (!host.window) host.window = createWindow(width, height, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!host.window) {
        error = sdlFailure("creating the full-screen OpenGL window",
                           "the display needs an OpenGL driver (Debian: libgl1-mesa-dri)");
        close();
        return false;
    }
    host.context = SDL_GL_CreateContext(host.window);
    if (!host.context) {
        // Some drivers refuse the sRGB request although they encode anyway; try once without it.
        SDL_DestroyWindow(host.window);
        SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
        host.window = createWindow(width, height, SDL_WINDOW_FULLSCREEN_DESKTOP);
        host.context = host.window ? SDL_GL_CreateContext(host.window) : nullptr;
    }
    if (!host.context) {
        error = sdlFailure("creating an OpenGL 4.3 compatibility context",
                           "the demo needs a GPU driver with OpenGL 4.3 (Mesa's llvmpipe will do)");
        close();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    host.escapePressed = host.quitRequested = false;

    host.pictureWidth = width;
    host.pictureHeight = height;
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(host.window, &drawableWidth, &drawableHeight);
    // A driver that lacks framebuffer objects is refused by name when the program prepares the
    // context; until then the picture simply goes to the window.
    std::string missing;
    if ((drawableWidth < width || drawableHeight < height) && gl::loadEntryPoints(&getProcAddress, missing))
        createPictureFramebuffer();
    return true;
}

bool pumpMessages() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) host.escapePressed = true;
        if (event.type == SDL_QUIT) host.quitRequested = true;
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    bool escape = host.escapePressed || keys[SDL_SCANCODE_ESCAPE] != 0 || host.quitRequested;
    host.escapePressed = false;
    return !escape;
}

void present() {
    if (host.pictureFramebuffer != 0) presentFitted();
    SDL_GL_SwapWindow(host.window);
}

void sleep(int32_t milliseconds) {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

int64_t nowMilliseconds() { return static_cast<int64_t>(SDL_GetTicks64()); }

void* getProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

uint32_t screenFramebuffer() { return host.pictureFramebuffer; }

const char* backendName() { return "desktop (SDL2)"; }

// A terminal or the test's log shows stderr.
void attachStandardStreams() {}

void reportFailure(const std::string& sentence) { std::fprintf(stderr, "%s\n", sentence.c_str()); }

void close() {
    if (host.context && host.pictureFramebuffer != 0) {
        glDeleteFramebuffers(1, &host.pictureFramebuffer);
        glDeleteTextures(1, &host.pictureTexture);
    }
    if (host.context) SDL_GL_DeleteContext(host.context);
    if (host.window) SDL_DestroyWindow(host.window);  // a changed display mode goes back here
    // SDL_Quit, not only the video subsystem: it also ends what SDL started on its own (its
    // D-Bus connection, the audio subsystem if still open).
    SDL_Quit();
    host = DesktopHost{};
}

}  // namespace platform
