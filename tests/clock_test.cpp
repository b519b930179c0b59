// The demo clock: frames → MilliBeats, the smoothing of coarse device reports, and the silent
// clock that stands in for a missing device.
#include "audio/clock.h"
#include "audio/playback.h"
#include "platform/heard_position.h"
#include "platform/polled_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

// The rounding's table, worked out at 125 beats per minute (the tempo the show was written at).
TEST(MilliBeatClock, FramesConvertWithTheClocksOwnRounding) {
    constexpr int32_t TableTempo = 125;
    struct Case {
        int32_t rate;
        uint32_t frames;
        int32_t milliBeats;
    } cases[] = {
        {44100, 0, 0},
        {44100, 1, 1},
        {44100, 441, 21},          // 20.83 exactly: floor + 1
        {44100, 2646, 126},        // 125 exactly: odd, so + 1
        {44100, 5292, 250},        // 250 exactly: even, stays
        {44100, 21168, 1000},      // one beat
        {44100, 177282, 8375},     // 8375 exactly, but the double operations land a hair below the tie
        {44100, 722358, 34125},    // the same at 34125
        {44100, 4656959, 220000},  // the last frame of the show's music
        {48000, 1, 1},
        {48000, 480, 21},
        {48000, 2880, 126},
        {48000, 5760, 250},
        {48000, 23040, 1000},
        {48000, 5068800, 220000},
        {22050, 1, 1},
        {22050, 1323, 126},
        {22050, 2646, 250},
        {22050, 10584, 1000},
        {22050, 11025, 1042},  // half a second, 1041.67
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio::milliBeatsFromFrames(c.frames, c.rate, TableTempo), c.milliBeats) << c.frames << " frames at " << c.rate << " Hz";
    }
}

// A device that reports once per buffer, with jittery callback times and a crystal that runs
// `drift` fast against the monotonic clock, read by a demo whose frames take irregular times.
struct SimulatedDevice {
    double rate = 44100;
    double bufferFrames = 1024;
    double drift = 0;               // fraction the device runs fast
    double jitterSeconds = 0.003;   // callback lateness, uniformly 0 .. this
    double frameSecondsMin = 0.004; // demo frame times, uniformly between these
    double frameSecondsMax = 0.05;
};

struct SmoothnessFigures {
    double maxStepDeviationMs = 0;  // |position step − wall step| over all reads while playing
    double maxErrorMs = 0;          // |position − truly heard| after the first second
    bool monotonic = true;
};

SmoothnessFigures simulate(const SimulatedDevice& d, double seconds, uint32_t frameCount) {
    platform::audio::HeardPosition heard;
    heard.sampleRate = d.rate;
    heard.frameCount = frameCount;
    heard.startLatencyFrames = d.bufferFrames;
    heard.start(0);

    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0, d.jitterSeconds), frame(d.frameSecondsMin, d.frameSecondsMax);
    const double deviceRate = d.rate * (1 + d.drift);
    const double bufferSeconds = d.bufferFrames / deviceRate;
    auto ns = [](double s) { return static_cast<int64_t>(s * 1e9); };
    // Truly heard at time s: the device started one buffer after start, at its own rate.
    auto truth = [&](double s) { return std::clamp((s - bufferSeconds) * deviceRate, 0.0, double(frameCount)); };

    SmoothnessFigures f;
    double nextCallback = 0, handed = 0, previousWall = -1, previousFrames = 0;
    for (double now = 0; now < seconds; now += frame(random)) {
        while (nextCallback <= now) {
            const double at = nextCallback + jitter(random);
            heard.report(ns(at), handed - d.bufferFrames);
            handed += d.bufferFrames;
            nextCallback += bufferSeconds;
        }
        const double frames = heard.read(ns(now));
        if (frames < previousFrames) f.monotonic = false;
        if (previousFrames > 0 && frames < frameCount) {
            const double stepMs = (frames - previousFrames) / d.rate * 1000, wallMs = (now - previousWall) * 1000;
            f.maxStepDeviationMs = std::max(f.maxStepDeviationMs, std::abs(stepMs - wallMs));
        }
        if (now > 1.0) f.maxErrorMs = std::max(f.maxErrorMs, std::abs(frames - truth(now)) / d.rate * 1000);
        previousFrames = frames;
        previousWall = now;
    }
    return f;
}

TEST(HeardPosition, JitteryReportsGiveASmoothMonotonicPositionThatTracksTheDevice) {
    struct Case {
        const char* what;
        SimulatedDevice device;
    } cases[] = {
        {"steady device, irregular frames", {}},
        {"device 1 % fast, like SDL's dummy driver", {44100, 1024, 0.01}},
        {"device 0.5 % slow, 8 ms of callback jitter", {48000, 2048, -0.005, 0.008}},
        {"slow frames of up to 300 ms", {44100, 1024, 0.001, 0.003, 0.05, 0.3}},
    };
    for (const Case& c : cases) {
        SmoothnessFigures f = simulate(c.device, 20.0, 40'000'000);
        EXPECT_TRUE(f.monotonic) << c.what;
        EXPECT_LT(f.maxStepDeviationMs, 2.0) << c.what;
        EXPECT_LT(f.maxErrorMs, 12.0) << c.what;  // report jitter and one frame of catching up
        std::printf("[ figures  ] %s: max step deviation %.3f ms, max error after 1 s %.3f ms\n", c.what,
                    f.maxStepDeviationMs, f.maxErrorMs);
    }
}

TEST(HeardPosition, ReadsZeroUntilStartedAndHeardThenStopsAtTheEnd) {
    platform::audio::HeardPosition heard;
    heard.sampleRate = 1000;
    heard.frameCount = 500;
    heard.startLatencyFrames = 100;
    EXPECT_EQ(heard.read(5'000'000'000), 0u) << "not started";
    heard.start(0);
    EXPECT_EQ(heard.read(50'000'000), 0u) << "the first frame is still on its way";
    EXPECT_NEAR(heard.read(150'000'000), 50, 1);
    heard.report(200'000'000, 100);
    EXPECT_NEAR(heard.read(250'000'000), 150, 1);
    EXPECT_EQ(heard.read(900'000'000), 500u);
    heard.report(950'000'000, 500);
    EXPECT_EQ(heard.read(2'000'000'000), 500u) << "the position stays at the end";
}

TEST(HeardPosition, AReportBehindTheClockSlowsItDownButNeverTurnsItBack) {
    platform::audio::HeardPosition heard;
    heard.sampleRate = 1000;
    heard.frameCount = 100000;
    heard.start(0);
    heard.report(0, 0);
    EXPECT_EQ(heard.read(1'000'000'000), 1000u);
    heard.report(1'000'000'000, 800);  // the device stalled for 200 ms
    uint32_t previous = 1000;
    for (int64_t ms = 1010; ms <= 6000; ms += 10) {
        uint32_t now = heard.read(ms * 1'000'000);
        EXPECT_GE(now, previous);
        EXPECT_GE(now - previous, 9u);
        previous = now;
    }
    EXPECT_NEAR(previous, 5800, 2) << "caught up with the device";
}

// A device that only answers when asked (waveOut): it starts playing `latencySeconds` after the
// write and counts played frames in steps of `stepFrames`; the demo asks once per frame.
TEST(PolledPosition, AStepwiseCountGivesASmoothPositionThatTracksTheDevice) {
    struct Case {
        const char* what;
        double latencySeconds;
        uint32_t stepFrames;
        double frameSeconds;
    } cases[] = {
        {"10 ms steps, 60 frames a second", 0.08, 441, 1 / 60.0},
        {"50 ms steps, 60 frames a second", 0.2, 2205, 1 / 60.0},
        {"10 ms steps, 5 frames a second", 0.05, 441, 0.2},
    };
    const double rate = 44100;
    const uint32_t frameCount = 44100 * 20;
    for (const Case& c : cases) {
        platform::audio::PolledPosition polled;
        polled.heard.sampleRate = rate;
        polled.heard.frameCount = frameCount;
        polled.start(0);
        double previous = 0, previousWall = 0, maxStepDeviationMs = 0, maxErrorMs = 0;
        bool monotonic = true;
        for (double now = 0; now < 10; now += c.frameSeconds) {
            const double truth = std::clamp((now - c.latencySeconds) * rate, 0.0, double(frameCount));
            const uint32_t counted = static_cast<uint32_t>(truth) / c.stepFrames * c.stepFrames;
            const double frames = polled.read(static_cast<int64_t>(now * 1e9), counted);
            if (frames < previous) monotonic = false;
            if (previous > 0) {
                const double stepMs = (frames - previous) / rate * 1000, wallMs = (now - previousWall) * 1000;
                maxStepDeviationMs = std::max(maxStepDeviationMs, std::abs(stepMs - wallMs));
            }
            if (now > 1) maxErrorMs = std::max(maxErrorMs, std::abs(frames - truth) / rate * 1000);
            previous = frames;
            previousWall = now;
        }
        EXPECT_TRUE(monotonic) << c.what;
        EXPECT_LT(maxStepDeviationMs, 1.1) << c.what;
        // A step is seen up to one frame late.
        EXPECT_LT(maxErrorMs, c.frameSeconds * 1000 + 1) << c.what;
        std::printf("[ figures  ] %s: max step deviation %.3f ms, max error after 1 s %.3f ms\n", c.what,
                    maxStepDeviationMs, maxErrorMs);
    }
}

TEST(PolledPosition, ADeviceThatNeverCountsDoesNotFreezeTheClock) {
    platform::audio::PolledPosition polled;
    polled.heard.sampleRate = 1000;
    polled.heard.frameCount = 100000;
    EXPECT_EQ(polled.read(2'000'000'000, 0), 0u) << "before the start";
    polled.start(0);
    EXPECT_EQ(polled.read(500'000'000, 0), 0u) << "the device may still be on its way";
    EXPECT_EQ(polled.read(1'000'000'000, 0), 0u);
    polled.read(1'010'000'000, 0);
    EXPECT_NEAR(polled.read(2'010'000'000, 0), 1000, 1) << "runs on from the monotonic clock";
    // The device wakes up 300 frames behind: the clock slows down and never runs back.
    uint32_t previous = polled.read(2'020'000'000, 710);
    for (int64_t ms = 2030; ms < 12000; ms += 10) {
        const uint32_t counted = static_cast<uint32_t>(ms - 1310) / 10 * 10;
        const uint32_t now = polled.read(ms * 1'000'000, counted);
        EXPECT_GE(now, previous);
        previous = now;
    }
    EXPECT_NEAR(previous, 12000 - 1310, 11) << "caught up with the device";
}

TEST(PolledPosition, StopsAtTheEndOfTheBuffer) {
    platform::audio::PolledPosition polled;
    polled.heard.sampleRate = 1000;
    polled.heard.frameCount = 500;
    polled.start(0);
    EXPECT_NEAR(polled.read(100'000'000, 100), 100, 1) << "the first count says where the music stands";
    EXPECT_NEAR(polled.read(300'000'000, 300), 300, 1);
    EXPECT_EQ(polled.read(600'000'000, 500), 500u);
    EXPECT_EQ(polled.read(5'000'000'000, 500), 500u) << "the position stays at the end";
}

TEST(SilentPlayback, FollowsTheMonotonicClockFromStartAndStopsAtTheEnd) {
    audio::Music music;
    music.sampleRate = 48000;
    music.frameCount = 48000 * 10;
    audio::Playback playback{&music, true};
    EXPECT_EQ(audio::readClock(playback), 0) << "before playback starts";
    audio::startPlayback(playback);
    playback.silentStartNanoseconds -= 2'000'000'000;  // as if started 2 s ago
    EXPECT_NEAR(audio::playedFrames(playback), 96000.0, 48000 * 0.05);
    playback.silentStartNanoseconds -= 60'000'000'000;
    EXPECT_EQ(audio::playedFrames(playback), 480000u);
}

}  // namespace
