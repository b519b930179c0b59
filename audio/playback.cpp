#include "audio/playback.h"

#include "audio/clock.h"
#include "platform/audio.h"

#include <algorithm>
#include <chrono>

namespace audio {

int64_t monotonicNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

bool openPlayback(Playback& playback, const Music& music, std::string& warning) {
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
        playback.silentStartNanoseconds = monotonicNanoseconds();
    } else {
        platform::audio::write();
    }
}

uint32_t playedFrames(const Playback& playback) {
    if (!playback.silent) return platform::audio::position();
    if (playback.silentStartNanoseconds < 0) return 0;
    const double frames =
        static_cast<double>(monotonicNanoseconds() - playback.silentStartNanoseconds) * 1e-9 * playback.music->sampleRate;
    return static_cast<uint32_t>(std::clamp(frames, 0.0, static_cast<double>(playback.music->frameCount)));
}

int32_t readClock(const Playback& playback) {
    return milliBeatsFromFrames(playedFrames(playback), playback.music->sampleRate);
}

void closePlayback(Playback& playback) {
    if (!playback.silent) platform::audio::close();
    playback = Playback{};
}

}  // namespace audio
