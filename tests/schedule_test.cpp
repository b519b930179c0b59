// The scene schedule and the play loop, driven by a scripted clock instead of 105 s of music.
#include "audio/clock.h"
#include "audio/playback.h"
#include "host/play_loop.h"
#include "timeline/scene_schedule.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Drawn {
    Scene scene;
    int32_t t;
    bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) { return out << "{scene " << static_cast<int>(d.scene) << ", t " << d.t << "}"; }

// Runs the loop on clock readings (MilliBeats) in turn, then on a clock far past the end;
// answers how it ended and what it drew.
ShowEnd playOn(const std::vector<int32_t>& clockReadings, std::vector<Drawn>& drawn) {
    size_t next = 0;
    drawn.clear();
    input::Input input;
    return runPlayLoop(input, [&] { return next < clockReadings.size() ? clockReadings[next++] : 1'000'000; },
                       [&](Scene scene, int32_t t) { drawn.push_back({scene, t}); });
}

TEST(SceneSchedule, RowsAdvanceOnceAFramePastTheirEndAndTheShowEndsAfterTheLast) {
    // At each row's end and one MilliBeat after it, from the table: t equal to a row's end stays in
    // it, the next t moves on; past the last row's end the show ends.
    std::vector<int32_t> atTheEnds = {0};
    std::vector<Drawn> drawnAtTheEnds = {{SceneSchedule[0].scene, ClockLead}};
    for (int32_t row = 0; row < SceneCueCount; ++row) {
        const SceneCue& cue = SceneSchedule[row];
        atTheEnds.push_back(cue.end - ClockLead);
        atTheEnds.push_back(cue.end - ClockLead + 1);
        drawnAtTheEnds.push_back({cue.scene, cue.end});
        if (row + 1 < SceneCueCount) drawnAtTheEnds.push_back({SceneSchedule[row + 1].scene, cue.end + 1});
    }
    // A clock far past the end: each frame passes one row, the show ends after the last.
    std::vector<Drawn> jump = {{SceneSchedule[0].scene, ClockLead}};
    for (int32_t row = 1; row < SceneCueCount; ++row) jump.push_back({SceneSchedule[row].scene, 1'000'000 + ClockLead});
    struct Case {
        const char* what;
        std::vector<int32_t> clock;
        std::vector<Drawn> drawn;  // every frame drawn, in order
    } cases[] = {
        {"at every row's end and just after it", atTheEnds, drawnAtTheEnds},
        {"a clock that jumps past the end still passes one row a frame before the show ends", {0}, jump},
    };
    for (const Case& c : cases) {
        const int64_t presentsBefore = platform::headless::lastFrame().index;
        std::vector<Drawn> drawn;
        EXPECT_EQ(playOn(c.clock, drawn), ShowEnd::ScheduleDone) << c.what;
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(platform::headless::lastFrame().index - presentsBefore, static_cast<int64_t>(drawn.size()))
            << c.what << ": every frame drawn is presented";
    }
}

// A capture computes the row for any frame time; at any frame rate up to the shortest row it is
// the row the play loop reaches by playing frame after frame.
TEST(SceneSchedule, TheRowComputedForAFrameTimeIsTheRowThePlayLoopReaches) {
    for (int32_t step : {1, 7, 33, 250, 1000}) {
        SchedulePosition position;
        for (int32_t t = 0;; t += step) {
            const bool goesOn = advanceSchedule(position, t);
            if (!goesOn) {
                EXPECT_EQ(scheduleRowAt(t), -1) << "t " << t;
                break;
            }
            ASSERT_EQ(scheduleRowAt(t), position.row) << "t " << t << ", frames " << step << " MilliBeats apart";
        }
    }
    EXPECT_EQ(scheduleRowAt(219750), SceneCueCount - 1);
    EXPECT_EQ(scheduleRowAt(219751), -1);
}

TEST(SceneSchedule, OnlyAMusicLongerThan219AndAHalfBeatsLetsTheShowEnd) {
    struct Case {
        int32_t finalClock;
        bool ends;
    } cases[] = {{0, false}, {219500, false}, {219501, true}, {220000, true}};
    for (const Case& c : cases) EXPECT_EQ(clockReachesTheEnd(c.finalClock), c.ends) << c.finalClock;
    // The length the music check asks for is enough, and a beat less is not.
    EXPECT_TRUE(clockReachesTheEnd(RequiredMusicBeats * 1000));
    EXPECT_FALSE(clockReachesTheEnd((RequiredMusicBeats - 1) * 1000));
}

TEST(PlayLoop, EscapePressedBeforeTheLoopEndsItBeforeTheFirstFrame) {
    platform::headless::pressEscape();
    std::vector<Drawn> drawn;
    EXPECT_EQ(playOn({0}, drawn), ShowEnd::Escape);
    EXPECT_TRUE(drawn.empty());
}

TEST(PlayLoop, WithoutAnAudioDeviceTheSilentClockStillEndsTheShow) {
    audio::Music music;  // nothing to hear: the silent clock only needs the rate and length
    music.frameCount = audio::frameAtClock(RequiredMusicBeats * 1000, music.sampleRate);  // what the show requires
    platform::headless::audio::refuseOpen("no sound card");
    audio::Playback playback;
    std::string warning;
    EXPECT_FALSE(audio::openPlayback(playback, music, warning));
    platform::headless::audio::refuseOpen(nullptr);

    audio::startPlayback(playback);
    // An eighth of a beat before the clock ends the show: the last row is being drawn.
    playback.silentStartNanoseconds -= std::llround(audio::secondsOfMilliBeats(ShowEndClock - 125) * 1e9);
    std::vector<Drawn> drawn;
    input::Input input;
    const ShowEnd end = runPlayLoop(input, [&] { return audio::readClock(playback); },
                                    [&](Scene scene, int32_t t) { drawn.push_back({scene, t}); });
    EXPECT_EQ(end, ShowEnd::ScheduleDone);
    ASSERT_GE(drawn.size(), 3u) << "one frame for each row passed on the way";
    EXPECT_EQ(drawn[2].scene, Scene::TitleCard);
    EXPECT_LE(drawn.back().t, ShowEndTime);
    EXPECT_GT(audio::readClock(playback), ShowEndClock);
}

}  // namespace
