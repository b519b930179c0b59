#include "capture/show_frames.h"

#include "render/frame_pipeline.h"
#include "timeline/scene_schedule.h"

int32_t sceneAt(int32_t t) {
    const int32_t row = scheduleRowAt(t);
    return row < 0 ? -1 : SceneSchedule[row].scene;
}

void drawShowFrame(int32_t clock) {
    const int32_t t = clock + ClockLead;
    drawFrame(sceneAt(t), t, t);
}
