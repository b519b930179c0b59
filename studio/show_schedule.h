// Which scene the show draws at a frame time, recomputed from the time alone so that a seek lands
// on the scene that playing there would show. The rows are those of the demo's scene schedule
// (host/scene_schedule.h), which lives with the demo's driver.
#pragma once

#include <cstdint>

namespace studio {

struct ScheduleRow {
    int32_t end;    // MilliBeats; the row holds up to and including this frame time
    int32_t scene;  // 0 Figure, 1 Title card, 2 Lattice
};

inline constexpr ScheduleRow ShowSchedule[] = {{4000, 0}, {176000, 0}, {209500, 2}, {219750, 1}};

constexpr int32_t Lead = 250;        // frame time = clock + Lead, a quarter beat ahead of the sound
constexpr int32_t ShowEnd = 219750;  // last frame time of the show

// The scene at frame time t; the last scene past the end.
constexpr int32_t sceneAt(int32_t t) {
    for (const ScheduleRow& row : ShowSchedule)
        if (t <= row.end) return row.scene;
    return ShowSchedule[3].scene;
}

}  // namespace studio
