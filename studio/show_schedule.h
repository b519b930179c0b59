// The show's time frame as the studio reads it (timeline/scene_schedule.h holds the rows and
// sceneAt).
#pragma once

#include "timeline/scene_schedule.h"

#include <cstdint>

namespace studio {

constexpr int32_t Lead = ClockLead;                              // frame time = clock + Lead
constexpr int32_t ShowEnd = ShowEndTime;  // last frame time of the show

}  // namespace studio
