/*
 * Turns the position of the playing music into the demo clock. While a device is open, frames come
 * from its position; when none opened, the same functions answer from the monotonic time that
 * startPlayback noted, so readClock need not tell the cases apart. openPlayback has to come first:
 * it stores the pointer through which the later calls read the rate, so the Music must outlive the
 * playback.
 */
#include "audio/playback.h"

#include "audio/clock.h"
#include "platform/audio.h"
#include "platform/played_frames.h"

#include <algorithm>
#include <cmath>


namespace audio {


bool openPlayback(Playback& playback, const Music& music, std::string& warning) {
    // Also puts every other field back to its default, so no pause or silent start from earlier
    // use survives.
    playback = Playback{&music};
    std::string error;
    if (!platform::audio::open({music.sampleRate, music.channelCount}, error)) {
        playback.silent = true;
        warning = "no sound: " + error + "; the show plays on in silence, timed by the system clock (enable an audio output to hear it)";
        return false;
    }
    platform::audio::prepare(music.pcm, static_cast<uint32_t>(music.frameCount));
    return true;
}

void startPlayback(Playback& playback) {
    if (playback.silent) {
        playback.silentStartNanoseconds = platform::monotonicNanoseconds();
    } else {
        platform::audio::write();
    }
}

uint32_t playedFrames(const Playback& playback) {
    if (!playback.silent) return platform::audio::position();
    // Has to precede the running time, which goes on while the position is held.
    if (playback.paused) return playback.silentPausedFrames;
    if (playback.silentStartNanoseconds < 0) return 0;
    return platform::framesBetween(playback.silentStartNanoseconds, platform::monotonicNanoseconds(),
                                   playback.music->sampleRate, static_cast<uint32_t>(playback.music->frameCount));
}

int32_t readClock(const Playback& playback) {
    return milliBeatsFromFrames(playedFrames(playback), playback.music->sampleRate);
}

uint32_t frameAtClock(int32_t milliBeats, int32_t sampleRate) {
    if (milliBeats <= 0) return 0;
    // The clock reads floor(exact) + 1 between whole MilliBeats, so the first frame reading m lies
    // just past m − 1; look around the exact frame for it.
    const double exact = static_cast<double>(milliBeats) * 60.0 / BeatsPerMinute / 1000.0 * sampleRate;
    const int64_t guess = static_cast<int64_t>(std::floor(exact));
    // The lowest of at most five candidates that reads milliBeats wins. At 120 beats per minute
    // and 44100 Hz, 1000 gives the guess 22050, and 22048 already reads 1000.
    uint32_t best = static_cast<uint32_t>(std::max<int64_t>(0, guess - 2));
    for (int64_t f = std::max<int64_t>(0, guess - 2); f <= guess + 2; ++f) {
        const int32_t reading = milliBeatsFromFrames(static_cast<uint32_t>(f), sampleRate);
        if (reading == milliBeats) return static_cast<uint32_t>(f);
        // Readings do not fall as f grows, so this ends at the highest candidate below a skipped
        // reading.
        if (reading < milliBeats) best = static_cast<uint32_t>(f);
    }
    return best;
}

void closePlayback(Playback& playback) {
    if (!playback.silent) platform::audio::close();
    // Clears the music pointer, so the clock cannot be read again before another openPlayback.
    playback = Playback{};
}

}  // namespace audio
