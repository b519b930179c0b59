// The transport of interactive playing, apart from playback.cpp so that a program which plays
// straight through (the demo) links no backend transport.
#include "audio/playback.h"

#include "platform/audio_transport.h"
#include "platform/played_frames.h"

#include <algorithm>

namespace audio {

void pausePlayback(Playback& playback) {
    if (playback.paused) return;
    if (playback.silent) {
        playback.silentPausedFrames = playedFrames(playback);
    } else {
        platform::audio::pause();
    }
    playback.paused = true;
}

void resumePlayback(Playback& playback) {
    if (!playback.paused) return;
    playback.paused = false;
    if (playback.silent) {
        seekPlayback(playback, playback.silentPausedFrames);
    } else {
        platform::audio::resume();
    }
}

void seekPlayback(Playback& playback, uint32_t frame) {
    frame = std::min(frame, static_cast<uint32_t>(playback.music->frameCount));
    if (!playback.silent) {
        platform::audio::seek(frame);
    } else if (playback.paused) {
        playback.silentPausedFrames = frame;
    } else {
        playback.silentStartNanoseconds =
            platform::monotonicNanoseconds() - static_cast<int64_t>(frame / static_cast<double>(playback.music->sampleRate) * 1e9);
    }
}

}  // namespace audio
