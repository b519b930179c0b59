// Desktop backend on SDL2: one full-screen window with a GL 4.3 compatibility context and an
// sRGB-capable default framebuffer.
#include "platform/platform.h"

#include <SDL.h>

#include <cstdio>

namespace platform {
namespace {

struct DesktopHost {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool escapePressed = false;  // a press seen since the previous pump
    bool quitRequested = false;
};

DesktopHost host;

std::string sdlFailure(const char* step, const char* advice) {
    return std::string("desktop window: ") + step + " failed (" + SDL_GetError() + "); " + advice;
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

}  // namespace

bool open(int32_t width, int32_t height, bool changeDisplayMode, std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = sdlFailure("opening the display",
                           "run the demo on a desktop session (is DISPLAY or WAYLAND_DISPLAY set?) or under xvfb-run");
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; the show would then play
    // unseen and never be ended by a key. Only take them when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    if (invisible && !SDL_getenv("SDL_VIDEODRIVER")) {
        error = std::string("desktop window: no display found (SDL could only offer its '") + driver +
                "' driver); run the demo on a desktop session (is DISPLAY or WAYLAND_DISPLAY set?) or under xvfb-run";
        SDL_Quit();
        return false;
    }
    requestContextAttributes();

    // A true mode change where the display offers it, otherwise a window that covers the desktop;
    // the picture keeps its fixed width × height viewport either way.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (changeDisplayMode) {
        host.window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                       flags | SDL_WINDOW_FULLSCREEN);
    }
    if (!host.window) {
        host.window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                       flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (!host.window) {
        error = sdlFailure("creating the full-screen OpenGL window",
                           "the display needs an OpenGL driver (Debian: libgl1-mesa-dri)");
        return false;
    }
    host.context = SDL_GL_CreateContext(host.window);
    if (!host.context) {
        // Some drivers refuse the sRGB request although they encode anyway; try once without it.
        SDL_DestroyWindow(host.window);
        SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
        host.window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                       flags | SDL_WINDOW_FULLSCREEN_DESKTOP);
        host.context = host.window ? SDL_GL_CreateContext(host.window) : nullptr;
    }
    if (!host.context) {
        error = sdlFailure("creating an OpenGL 4.3 compatibility context",
                           "the demo needs a GPU driver with OpenGL 4.3 (Mesa's llvmpipe will do)");
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    host.escapePressed = host.quitRequested = false;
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

void present() { SDL_GL_SwapWindow(host.window); }

void sleep(int32_t milliseconds) {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
}

int64_t nowMilliseconds() { return static_cast<int64_t>(SDL_GetTicks64()); }

void* getProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

const char* backendName() { return "desktop (SDL2)"; }

// A terminal or the test's log shows stderr.
void reportFailure(const std::string& sentence) { std::fprintf(stderr, "%s\n", sentence.c_str()); }

void close() {
    if (host.context) SDL_GL_DeleteContext(host.context);
    if (host.window) SDL_DestroyWindow(host.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    host = DesktopHost{};
}

}  // namespace platform
