// The show's time frame as the studio reads it (timeline/scene_schedule.h holds the rows and
// sceneAt).
#pragma once

#include "timeline/scene_schedule.h"

#include <cstdint>

namespace studio {

constexpr int32_t DemoLead = ClockLead;  // MilliBeats; the studio's lead unless --lead gives another
constexpr int32_t MaxLead = 4000;        // MilliBeats; a bar, far beyond any display's delay
constexpr int32_t ShowEnd = ShowEndTime; // last frame time of the show

}  // namespace studio
