// Which scene the show draws at a frame time, recomputed from the time alone so that a seek lands
// on the scene that playing there would show (timeline/scene_schedule.h holds the rows).
#pragma once

#include "timeline/scene_schedule.h"

#include <cstdint>

namespace studio {

constexpr int32_t Lead = ClockLead;                              // frame time = clock + Lead
constexpr int32_t ShowEnd = SceneSchedule[SceneCueCount - 1].end;  // last frame time of the show

// The scene at frame time t; the last scene past the end.
constexpr int32_t sceneAt(int32_t t) {
    const int32_t row = scheduleRowAt(t);
    return SceneSchedule[row < 0 ? SceneCueCount - 1 : row].scene;
}

}  // namespace studio
