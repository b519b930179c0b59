// The play loop: frame after frame at the time the music clock gives, until the scene schedule
// runs out or Escape is pressed.
#pragma once

#include "host/input.h"
#include "timeline/scene_schedule.h"

#include <cstdint>
#include <functional>

enum class ShowEnd {
    Escape,         // Escape or a close request
    ScheduleDone,   // the frame time passed the last schedule row's end
};

// Whole beats of music the show needs: its clock must pass ShowEndClock.
constexpr int32_t RequiredMusicBeats = ShowEndClock / 1000 + 1;

// Whether a clock that stops at `finalClock` (MilliBeats, the music's end) ever takes the frame
// time past the last schedule row; with a shorter music the show would never end.
constexpr bool clockReachesTheEnd(int32_t finalClock) { return ShowEndClock < finalClock; }

// Each iteration pumps messages (`input`'s pump), takes the frame time t = readClock() +
// ClockLead, moves the schedule on, calls drawFrame(scene, t) and presents. No frame limiter: it
// runs as fast as presenting allows.
ShowEnd runPlayLoop(input::Input& input, const std::function<int32_t()>& readClock,
                    const std::function<void(Scene scene, int32_t t)>& drawFrame);
