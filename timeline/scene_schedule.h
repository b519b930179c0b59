// The scene schedule: which scene the show draws until which frame time, and when it ends.
#pragma once

#include <cstddef>
#include <cstdint>

// MilliBeats the demo's pictures run ahead of the heard music: a quarter beat, which absorbs the
// display's delay. Programs without a display in between (the capture) draw with no lead.
constexpr int32_t ClockLead = 250;

// The show's scenes: each one fragment program, shaders/scenes/<program>.frag, embedded as
// scene_shaders::<program>; the name is the one messages and the studio show.
//      scene      program     name
#define DEMO_SCENES(X)                     \
    X(Figure,    figure,     "figure")     \
    X(TitleCard, title_card, "title card") \
    X(Lattice,   lattice,    "lattice")

enum class Scene : int32_t {
#define DEMO_SCENE_ENUMERATOR(scene, program, name) scene,
    DEMO_SCENES(DEMO_SCENE_ENUMERATOR)
#undef DEMO_SCENE_ENUMERATOR
};
#define DEMO_SCENE_NAME(scene, program, name) name,
inline constexpr const char* SceneNames[] = {DEMO_SCENES(DEMO_SCENE_NAME)};
#undef DEMO_SCENE_NAME
constexpr int32_t SceneCount = static_cast<int32_t>(sizeof SceneNames / sizeof SceneNames[0]);

constexpr size_t indexOf(Scene scene) { return static_cast<size_t>(scene); }

struct SceneCue {
    int32_t start;  // MilliBeats; equals the end of the row before, kept for reading only
    int32_t end;    // MilliBeats; the row is left on the first frame whose time is past it
    Scene scene;
};

inline constexpr SceneCue SceneSchedule[] = {
    {0, 4000, Scene::Figure},
    {4000, 176000, Scene::Figure},
    {176000, 209500, Scene::Lattice},
    {209500, 219750, Scene::TitleCard},
};
inline constexpr int32_t SceneCueCount = sizeof SceneSchedule / sizeof SceneSchedule[0];

// The last frame time of the show (MilliBeats): the last row's end.
constexpr int32_t ShowEndTime = SceneSchedule[SceneCueCount - 1].end;
// The music clock (MilliBeats) that the show ends after when the frame time runs `lead` ahead of
// it: the show ends once the frame time is past ShowEndTime.
constexpr int32_t showEndClock(int32_t lead) { return ShowEndTime - lead; }
// The demo's: its frame time runs ClockLead ahead.
constexpr int32_t ShowEndClock = showEndClock(ClockLead);

struct SchedulePosition {
    int32_t row = 0;                         // index into SceneSchedule
    Scene scene = SceneSchedule[0].scene;  // drawn now
};

// Moves on by at most one row a frame once frame time t (MilliBeats) is past the current row's
// end; answers false when t is past the last row's end, which ends the show.
constexpr bool advanceSchedule(SchedulePosition& position, int32_t t) {
    if (!(SceneSchedule[position.row].end < t)) return true;
    if (position.row == SceneCueCount - 1) return false;
    ++position.row;
    position.scene = SceneSchedule[position.row].scene;
    return true;
}

// The row the play loop stands on at frame time t when its frames come closer together than the
// shortest row, as they always do: the first row whose end t has not passed; -1 past the show.
constexpr int32_t scheduleRowAt(int32_t t) {
    for (int32_t row = 0; row < SceneCueCount; ++row) {
        if (!(SceneSchedule[row].end < t)) return row;
    }
    return -1;
}

// The scene drawn at frame time t, recomputed from the time alone, so that a tool that seeks or
// draws any time lands on the scene that playing there shows; the last scene past the end.
constexpr Scene sceneAt(int32_t t) {
    const int32_t row = scheduleRowAt(t);
    return SceneSchedule[row < 0 ? SceneCueCount - 1 : row].scene;
}
