// What only the headless backend offers: the screen is an sRGB render target of its own, so
// tests and the capture tool can read each presented frame and inject Escape.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::headless {

// The last presented frame: 8-bit sRGB RGBA, rows bottom-up as GL reads them.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    int64_t index = -1;  // number of presents before this one; -1 before the first
    std::vector<uint8_t> rgba;
};

const Frame& lastFrame();

// Escape as a key: a press is reported by the next pump; a held key by every pump until released.
void pressEscape();
void setEscapeDown(bool down);

// GL name of the framebuffer that stands in for the default one.
uint32_t screenFramebuffer();

}  // namespace platform::headless
