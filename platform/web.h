// What the browser backend offers beyond platform.h: the picture as drawn, for the page's tests.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::web {

// The engine texture unit the screen texture stays on, for the present step; no pass uses it.
constexpr int PresentUnit = 90;

// The screen's pixels as drawn (8-bit sRGB RGBA, rows bottom-up); false before open.
bool readScreen(std::vector<uint8_t>& rgba, int32_t& width, int32_t& height);

}  // namespace platform::web
