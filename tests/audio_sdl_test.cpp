// The desktop audio backend on SDL's dummy driver, which consumes the buffer in real time
// without a sound card.
#include "audio/clock.h"
#include "audio/music.h"
#include "audio/playback.h"
#include "tests/audio_test_streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct DecodedTone {
    audio::Music music;
    explicit DecodedTone(int32_t rate, int32_t channels, int32_t frames) {
        std::vector<unsigned char> stream = toneStream(rate, channels, frames);
        std::string error;
        EXPECT_TRUE(audio::decodeMusic(stream.data(), stream.size(), music, error)) << error;
    }
    ~DecodedTone() { audio::releaseMusic(music); }
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(SdlAudio, WithoutADriverPlaybackFallsBackToASilentClock) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    DecodedTone tone(44100, 2, 4410);
    audio::Playback playback;
    std::string warning;
    EXPECT_FALSE(audio::openPlayback(playback, tone.music, warning));
    EXPECT_TRUE(playback.silent);
    EXPECT_NE(warning.find("no audio driver could start"), std::string::npos) << warning;
    audio::startPlayback(playback);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_GT(audio::readClock(playback), 60) << "the clock runs without a device";
}

TEST(SdlAudio, AStreamOfAnotherFormatPlaysAtItsOwnRateAndStopsAtItsEnd) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DecodedTone tone(22050, 1, 22050);  // one second
    audio::Playback playback;
    std::string warning;
    ASSERT_TRUE(audio::openPlayback(playback, tone.music, warning)) << warning;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(audio::playedFrames(playback), 0u) << "nothing plays before start";

    const Clock::time_point start = Clock::now();
    audio::startPlayback(playback);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The first read after start shows the device's own progress, before any smoothing: the
    // listener is behind the wall clock by the one-buffer latency plus the wait for the device's
    // next period. A device opened with another rate or channel count would be far off.
    const double heardMs = audio::playedFrames(playback) * 1000.0 / 22050;
    const double wallMs = millisecondsSince(start);
    const double bufferMs = 1024 * 1000.0 / 22050;
    EXPECT_GT(heardMs, wallMs - 3 * bufferMs - 10);
    EXPECT_LE(heardMs, wallMs);

    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(audio::playedFrames(playback), 22050u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(audio::playedFrames(playback), 22050u) << "the one buffer plays once";
    audio::closePlayback(playback);
}

TEST(SdlAudio, ClockIsSmoothAndMonotonicBetweenCallbacks) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DecodedTone tone(44100, 2, 44100 * 4);
    audio::Playback playback;
    std::string warning;
    ASSERT_TRUE(audio::openPlayback(playback, tone.music, warning)) << warning;
    audio::startPlayback(playback);

    double maxDeviationMs = 0;
    int reads = 0;
    uint32_t previousFrames = 0;
    int32_t previousMilliBeats = 0;
    Clock::time_point previousWall{};
    const Clock::time_point start = Clock::now();
    for (int i = 0; millisecondsSince(start) < 3000; ++i) {
        // Irregular frame times, most shorter than a device buffer, some longer.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + (i * 7919) % 40000));
        const uint32_t frames = audio::playedFrames(playback);
        const int32_t milliBeats = audio::milliBeatsFromFrames(frames, 44100);
        const Clock::time_point wall = Clock::now();
        ASSERT_GE(frames, previousFrames);
        ASSERT_GE(milliBeats, previousMilliBeats);
        if (previousFrames > 0) {
            const double stepMs = (frames - previousFrames) * 1000.0 / 44100;
            const double wallMs = std::chrono::duration<double, std::milli>(wall - previousWall).count();
            maxDeviationMs = std::max(maxDeviationMs, std::abs(stepMs - wallMs));
            ++reads;
        }
        previousFrames = frames;
        previousMilliBeats = milliBeats;
        previousWall = wall;
    }
    EXPECT_GT(reads, 100);
    EXPECT_LT(maxDeviationMs, 2.0);
    std::printf("[ figures  ] SDL dummy driver: max |clock step - wall step| %.3f ms over %d reads\n", maxDeviationMs,
                reads);
    audio::closePlayback(playback);
}

// The studio's transport on the dummy driver: a pause holds the position, a seek moves it, both
// ways, and playing goes on from there.
TEST(SdlAudio, PauseHoldsAndSeekMovesThePosition) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DecodedTone tone(44100, 2, 44100 * 4);
    audio::Playback playback;
    std::string warning;
    ASSERT_TRUE(audio::openPlayback(playback, tone.music, warning)) << warning;
    audio::startPlayback(playback);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));

    audio::pausePlayback(playback);
    const uint32_t held = audio::playedFrames(playback);
    EXPECT_GT(held, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(audio::playedFrames(playback), held);

    audio::seekPlayback(playback, 88200);  // two seconds, while paused
    EXPECT_EQ(audio::playedFrames(playback), 88200u);
    audio::resumePlayback(playback);
    EXPECT_GE(audio::playedFrames(playback), 88200u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const uint32_t later = audio::playedFrames(playback);
    EXPECT_GT(later, 88200u + 44100 / 20) << "plays on from the sought frame";
    EXPECT_LT(later, 88200u + 44100 * 3 / 10 + 100);

    audio::seekPlayback(playback, 22050);  // back, while playing
    const uint32_t back = audio::playedFrames(playback);
    EXPECT_GE(back, 22050u);
    EXPECT_LT(back, 22050u + 44100 / 10);
    audio::closePlayback(playback);
}

}  // namespace
