#include "capture/show_frames.h"

#include "render/frame_pipeline.h"
#include "timeline/scene_schedule.h"

void drawShowFrame(int32_t clock) {
    const int32_t t = clock + CaptureLead;
    drawFrame(sceneAt(t), t, t);
}
