// The show as the capture draws it: everything loaded once (Show::load), then any frame
// at any time.
#pragma once

#include "render/show.h"

#include <cstdint>
#include <string>

// MilliBeats a captured frame runs ahead of its music. The demo's lead (ClockLead) makes up for
// the display's delay; a video has none, so the frame heard at clock T shows the show at T and a
// hit is seen and heard together.
constexpr int32_t CaptureLead = 0;

// Draws the frame a capture shows when the music's clock reads `clock` (MilliBeats) onto the
// screen: the show at frame time clock + CaptureLead.
void drawShowFrame(Show& show, int32_t clock);
