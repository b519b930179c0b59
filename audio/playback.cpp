#include "audio/playback.h"

#include "audio/clock.h"
#include "platform/audio.h"
#include "platform/monotonic_clock.h"


namespace audio {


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
        playback.silentStartNanoseconds = platform::monotonicNanoseconds();
    } else {
        platform::audio::write();
    }
}

uint32_t playedFrames(const Playback& playback) {
    if (!playback.silent) return platform::audio::position();
    if (playback.silentStartNanoseconds < 0) return 0;
    return platform::framesBetween(playback.silentStartNanoseconds, platform::monotonicNanoseconds(),
                                   playback.music->sampleRate, static_cast<uint32_t>(playback.music->frameCount));
}

int32_t readClock(const Playback& playback) {
    return milliBeatsFromFrames(playedFrames(playback), playback.music->sampleRate);
}

void closePlayback(Playback& playback) {
    if (!playback.silent) platform::audio::close();
    playback = Playback{};
}

}  // namespace audio
