// The show's picture size: the window the demo opens and the default of every tool that draws it.
#pragma once

#include <cstdint>

constexpr int32_t ShowWidth = 1280;  // pixels
constexpr int32_t ShowHeight = 720;
