// The show as the capture draws it: everything loaded once (render/show_loading.h), then any frame
// at any time.
#pragma once

#include "render/show_loading.h"

#include <cstdint>
#include <string>

// Draws the frame the demo shows when its clock reads `clock` (MilliBeats) onto the screen.
void drawShowFrame(int32_t clock);
