// Decoding the built-in music and playing it on the headless virtual device.
#include "audio/clock.h"
#include "audio/music.h"
#include "audio/playback.h"
#include "embedded/demo_music.h"
#include "host/play_loop.h"
#include "platform/headless_audio.h"
#include "tests/audio_test_streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

namespace virtualDevice = platform::headless::audio;

TEST(MusicDecoding, StreamsOfOtherRatesAndChannelCountsDecodeToTheirOwnFormat) {
    // Half a second each at 48000 Hz mono and 22050 Hz stereo, then 30000 frames at 44100 Hz
    // stereo. A decoder that converted everything to one common format would fail the rate or
    // channel checks.
    struct Case {
        int32_t rate, channels, frames;
    } cases[] = {{48000, 1, 24000}, {22050, 2, 11025}, {44100, 2, 30000}};
    for (const Case& c : cases) {
        std::vector<unsigned char> stream = toneStream(c.rate, c.channels, c.frames);
        audio::Music music;
        std::string error;
        ASSERT_TRUE(audio::decodeMusic(stream.data(), stream.size(), music, error)) << error;
        EXPECT_EQ(music.sampleRate, c.rate);
        EXPECT_EQ(music.channelCount, c.channels);
        EXPECT_EQ(music.frameCount, c.frames) << "the stream's last granule position sets the length";
        // Fatal on failure, since the loop below reads through this pointer.
        ASSERT_NE(music.pcm, nullptr);
        int32_t loudest = 0;  // the tone is there, at about half scale
        for (int32_t i = 0; i < music.frameCount * music.channelCount; ++i) loudest = std::max(loudest, std::abs(int32_t{music.pcm[i]}));
        // The tone's amplitude is 0.5, which is 16384 of 32768 in 16-bit samples. The tolerance
        // leaves room for lossy coding: a peak from 13884 to 18884 passes.
        EXPECT_NEAR(loudest, 16384, 2500);
        audio::releaseMusic(music);
    }
}

TEST(MusicDecoding, BrokenDataIsReportedNotPlayed) {
    std::vector<unsigned char> good = toneStream(44100, 2, 4410);
    std::vector<unsigned char> wrongLength = good;
    // The stored length ends the stream, so changing the last byte spoils the length and leaves
    // the Ogg data as it was.
    wrongLength.back() = 0x7f;
    std::vector<unsigned char> notVorbis(good.size(), 'x');
    notVorbis.resize(notVorbis.size() - 4);
    // The length is written afresh for the junk bytes, so this case gets past the length check and
    // has to be refused by the decoder.
    music::appendStoredLength(notVorbis);
    // The cut stream still begins like a real one, and its new stored length fits the 100 bytes,
    // so only the missing remainder can give it away.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + 100);
    music::appendStoredLength(truncated);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* message;
    } cases[] = {
        {"no room for the length", {1, 2, 3}, "too short"},
        {"length not matching", wrongLength, "does not match"},
        {"not Ogg Vorbis", notVorbis, "not a readable Ogg Vorbis stream"},
        {"cut after the first page", truncated, "not a readable Ogg Vorbis stream"},
    };
    for (const Case& c : cases) {
        audio::Music music;
        std::string error;
        EXPECT_FALSE(audio::decodeMusic(c.bytes.data(), c.bytes.size(), music, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // A failed decode must leave no samples behind; this loop relies on that and never calls
        // releaseMusic.
        EXPECT_EQ(music.pcm, nullptr) << c.what;
    }
}

TEST(MusicDecoding, TheBuiltInMusicLastsTheWholeShow) {
    audio::Music music;
    std::string error;
    ASSERT_TRUE(audio::decodeMusic(content::music.data, content::music.size, music, error)) << error;
    EXPECT_EQ(music.sampleRate, 44100);
    EXPECT_EQ(music.channelCount, 2);
    // The clock stops at the music's end; it must take the show past its last schedule row.
    EXPECT_TRUE(clockReachesTheEnd(
        audio::milliBeatsFromFrames(static_cast<uint32_t>(music.frameCount), music.sampleRate)));
    audio::releaseMusic(music);
}

// The test itself sets the virtual device's position, so the clock readings after the start are
// exact and need no tolerance.
TEST(VirtualDevice, PlaysWithTheDecodedFormatAndReportsAsTheCallerSays) {
    std::vector<unsigned char> stream = toneStream(22050, 1, 22050);
    audio::Music music;
    std::string error;
    ASSERT_TRUE(audio::decodeMusic(stream.data(), stream.size(), music, error)) << error;
    audio::Playback playback;
    std::string warning;
    ASSERT_TRUE(audio::openPlayback(playback, music, warning)) << warning;
    EXPECT_EQ(virtualDevice::openedFormat().sampleRate, 22050);
    EXPECT_EQ(virtualDevice::openedFormat().channelCount, 1);
    // The tone's full 22050 frames, one second of mono, are ready as soon as playback is opened
    // and before it starts.
    EXPECT_EQ(virtualDevice::preparedFrames(), 22050u);

    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(audio::readClock(playback), 0) << "before playback starts, however long loading takes";
    audio::startPlayback(playback);
    EXPECT_TRUE(virtualDevice::playing());

    // The position is given in frames. Turning 250 milliBeats into a frame and reading the clock
    // must give exactly 250 again, so the two conversions have to agree in their rounding.
    virtualDevice::setPosition(audio::frameAtClock(250, 22050));
    EXPECT_EQ(audio::readClock(playback), 250);
    // Far beyond the 22050 frames of the tone, as if the device went on counting after the music
    // ended.
    virtualDevice::setPosition(1'000'000);
    EXPECT_EQ(audio::playedFrames(playback), 22050u) << "clamped to the buffer";
    EXPECT_EQ(audio::readClock(playback), audio::milliBeatsFromFrames(22050, 22050));

    // Playback is closed before its music is released, so nothing is still open on samples that
    // are gone.
    audio::closePlayback(playback);
    audio::releaseMusic(music);
}

TEST(VirtualDevice, RefusingToOpenLeavesASilentClockAndSaysWhy) {
    audio::Music music;
    // Nothing is decoded here: the open is refused, and the silent clock is compared with wall
    // time instead of a device position.
    music.frameCount = 44100;
    virtualDevice::refuseOpen("no sound card");
    audio::Playback playback;
    std::string warning;
    EXPECT_FALSE(audio::openPlayback(playback, music, warning));
    // Cleared straight after the open, so that the refusal cannot reach a test that runs later in
    // the same process.
    virtualDevice::refuseOpen(nullptr);
    EXPECT_TRUE(playback.silent);
    EXPECT_NE(warning.find("no sound card"), std::string::npos) << warning;
    EXPECT_NE(warning.find("in silence"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line";
    // The silent clock, too, must wait for startPlayback and not count from the open.
    EXPECT_EQ(audio::readClock(playback), 0);
    const auto started = std::chrono::steady_clock::now();
    audio::startPlayback(playback);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Elapsed seconds divided by the length of one beat give beats, and times 1000 milliBeats. If
    // a beat lasted 0.5 s, 100 ms would be 200 milliBeats and the tolerance of 3 would allow 1.5
    // ms. The elapsed time is taken before the clock is read, so a delay between the two uses up
    // part of that tolerance.
    EXPECT_NEAR(audio::readClock(playback), elapsed / audio::secondsOfBeats(1) * 1000, 3) << "MilliBeats at the song's tempo";
}

}  // namespace
