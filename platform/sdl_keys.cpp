// Desktop keys and window mode on SDL2. An event watch sees every event as SDL queues it, so
// presses are recorded without taking part in the demo's own message pump.
#include "platform/keys.h"

#include <SDL.h>

namespace platform {
namespace {

// Presses wait here in the order SDL reported them until takeKeyPresses empties the list; no lock
// guards it, so take them on that same thread.
std::vector<KeyPress> recorded;  // filled on the thread that pumps messages
std::vector<MouseEvent> mouse;

// Keys by where they lie, whatever the layout's letters.
bool keyOf(SDL_Scancode code, Key& key, char& character) {
    // Letter scancodes are consecutive, so the one two past A gives 'c'. L and H are held back
    // here to reach their own keys in the switch below.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z && code != SDL_SCANCODE_L && code != SDL_SCANCODE_H) {
        character = static_cast<char>('a' + (code - SDL_SCANCODE_A));
        key = Key::Character;
        return true;
    }
    // SDL places 0 after 9, so the offset alone would turn it into '1' + 9, which is ':'; hence
    // its separate case.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
        character = code == SDL_SCANCODE_0 ? '0' : static_cast<char>('1' + (code - SDL_SCANCODE_1));
        key = Key::Character;
        return true;
    }
    // Same order as the top row. Num Lock is not consulted, so these count as digits either way.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0) {
        character = code == SDL_SCANCODE_KP_0 ? '0' : static_cast<char>('1' + (code - SDL_SCANCODE_KP_1));
        key = Key::Character;
        return true;
    }
    switch (code) {
        case SDL_SCANCODE_PERIOD:
        case SDL_SCANCODE_KP_PERIOD: character = '.'; key = Key::Character; return true;
        case SDL_SCANCODE_MINUS:
        case SDL_SCANCODE_KP_MINUS: character = '-'; key = Key::Character; return true;
        case SDL_SCANCODE_UP: key = Key::Up; return true;
        case SDL_SCANCODE_DOWN: key = Key::Down; return true;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: key = Key::Enter; return true;
        case SDL_SCANCODE_DELETE: key = Key::Delete; return true;
        case SDL_SCANCODE_BACKSPACE: key = Key::Backspace; return true;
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

// Key repeats are not filtered out, so a held key is recorded again with each repeat SDL sends.
int SDLCALL watchKeys(void*, SDL_Event* event) {
    Key key{};
    char character = 0;
    if (event->type == SDL_KEYDOWN && keyOf(event->key.keysym.scancode, key, character)) {
        // Shift travels as a flag and never changes the character: Shift+A is 'a' with shift set.
        // For named keys the character stays 0.
        recorded.push_back({key, (event->key.keysym.mod & KMOD_SHIFT) != 0, (event->key.keysym.mod & KMOD_CTRL) != 0, character});
    }
    if (event->type == SDL_MOUSEBUTTONDOWN && event->button.button == SDL_BUTTON_LEFT) {
        mouse.push_back({MouseEvent::Press, event->button.x, event->button.y});
    }
    if (event->type == SDL_MOUSEMOTION && (event->motion.state & SDL_BUTTON_LMASK) != 0) {
        mouse.push_back({MouseEvent::Drag, event->motion.x, event->motion.y});
    }
    if (event->type == SDL_MOUSEBUTTONUP && event->button.button == SDL_BUTTON_LEFT) {
        mouse.push_back({MouseEvent::Release, event->button.x, event->button.y});
    }
    // SDL ignores what an event watch returns, so this drops nothing from the queue.
    return 0;
}

}  // namespace

// Call once: a second watch would record every press twice.
void startKeyRecording() { SDL_AddEventWatch(&watchKeys, nullptr); }

std::vector<KeyPress> takeKeyPresses() {
    std::vector<KeyPress> presses;
    // The swap leaves the shared list empty, so each press is handed out once.
    presses.swap(recorded);
    return presses;
}

std::vector<MouseEvent> takeMouseEvents() {
    std::vector<MouseEvent> events;
    events.swap(mouse);
    return events;
}

bool makeWindowed(int32_t width, int32_t height) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    // Without a current GL window, or if leaving fullscreen fails, size, position and cursor stay
    // as they were.
    if (!window || SDL_SetWindowFullscreen(window, 0) != 0) return false;
    SDL_SetWindowSize(window, width, height);
    // Centred after resizing, because SDL works out the position from the window's current size.
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
    return true;
}

void setWindowTitle(const char* title) {
    if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_SetWindowTitle(window, title);
}

}  // namespace platform
