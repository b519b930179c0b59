/*
 * Turns a music clock reading into one drawn frame.
 */
#include "capture/show_frames.h"

#include "timeline/scene_schedule.h"

void drawShowFrame(Show& show, int32_t clock) {
    const int32_t t = clock + CaptureLead;
    // The scene is looked up at the led time too, so cuts move with the lead.
    show.drawFrame(sceneAt(t), t, t);
}
