// The two send effects, run over whole buffers: a ping-pong delay and a feedback-delay-network
// reverb. Both take a stereo send and add their wet output into the stereo destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoBuffer(size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
};

// Echoes alternate between the channels every `delaySeconds`, each `feedback` quieter and darker.
void addPingPongDelay(const StereoBuffer& send, float delaySeconds, float feedback, float sampleRate, StereoBuffer& out);

// Eight delay lines mixed by a Householder matrix; the tail falls by 60 dB in `decaySeconds`,
// high frequencies faster. The send is high-passed so the low end stays dry.
void addReverb(const StereoBuffer& send, float decaySeconds, float sampleRate, StereoBuffer& out);

}  // namespace music
