// Desktop keys and window mode on SDL2. An event watch sees every event as SDL queues it, so
// presses are recorded without taking part in the demo's own message pump.
#include "platform/keys.h"

#include <SDL.h>

namespace platform {
namespace {

std::vector<KeyPress> recorded;  // filled on the thread that pumps messages

bool keyOf(SDL_Scancode code, Key& key) {
    switch (code) {
        case SDL_SCANCODE_SPACE: key = Key::Space; return true;
        case SDL_SCANCODE_LEFT: key = Key::Left; return true;
        case SDL_SCANCODE_RIGHT: key = Key::Right; return true;
        case SDL_SCANCODE_PAGEUP: key = Key::PageUp; return true;
        case SDL_SCANCODE_PAGEDOWN: key = Key::PageDown; return true;
        case SDL_SCANCODE_HOME: key = Key::Home; return true;
        case SDL_SCANCODE_L: key = Key::L; return true;
        case SDL_SCANCODE_H: key = Key::H; return true;
        default: return false;
    }
}

int SDLCALL watchKeys(void*, SDL_Event* event) {
    Key key{};
    if (event->type == SDL_KEYDOWN && keyOf(event->key.keysym.scancode, key)) {
        recorded.push_back({key, (event->key.keysym.mod & KMOD_SHIFT) != 0});
    }
    return 0;
}

}  // namespace

void startKeyRecording() { SDL_AddEventWatch(&watchKeys, nullptr); }

std::vector<KeyPress> takeKeyPresses() {
    std::vector<KeyPress> presses;
    presses.swap(recorded);
    return presses;
}

bool makeWindowed(int32_t width, int32_t height) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (!window || SDL_SetWindowFullscreen(window, 0) != 0) return false;
    SDL_SetWindowSize(window, width, height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
    return true;
}

void setWindowTitle(const char* title) {
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_SetWindowTitle(window, title);
}

}  // namespace platform
