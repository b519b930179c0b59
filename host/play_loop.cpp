/*
 * Plays by the clock, not by counting frames, so a slow frame skips time instead of delaying the
 * show.
 */
#include "host/play_loop.h"

#include "host/input.h"
#include "timeline/scene_schedule.h"
#include "platform/platform.h"

ShowEnd runPlayLoop(input::Input& input, const std::function<int32_t()>& readClock,
                    const std::function<void(Scene scene, int32_t t)>& drawFrame) {
    SchedulePosition schedule;
    for (;;) {
        if (!input.pump()) return ShowEnd::Escape;
        const int32_t t = readClock() + ClockLead;
        // Moved on before drawing, so the scene matches t and no frame past the end is drawn.
        if (!advanceSchedule(schedule, t)) return ShowEnd::ScheduleDone;
        drawFrame(schedule.scene, t);
        platform::present();
    }
}
