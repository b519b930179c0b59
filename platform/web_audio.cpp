// Browser audio: the prepared PCM as one Web Audio buffer, played once. The page makes the
// AudioContext on the click that starts the show (browsers keep audio locked until a gesture);
// the position is the context's clock since the start, less the output's latency, so the
// picture follows what is heard.
#include "platform/audio.h"

#include <emscripten.h>

namespace platform::audio {
namespace {

PcmFormat opened{44100, 2};
uint32_t frames = 0;
uint32_t heard = 0;

EM_JS(int, web_audio_open, (int rate), {
    if (!Module.demoAudioContext) {
        try {
            Module.demoAudioContext = new AudioContext({sampleRate: rate});
        } catch (e) {
            return 0;
        }
    }
    return 1;
});

EM_JS(void, web_audio_prepare, (const short* samples, int frameCount, int channels, int rate), {
    const context = Module.demoAudioContext;
    const buffer = context.createBuffer(channels, Math.max(frameCount, 1), rate);
    const all = HEAP16.subarray(samples >> 1, (samples >> 1) + frameCount * channels);
    for (let c = 0; c < channels; ++c) {
        const out = buffer.getChannelData(c);
        for (let i = 0; i < frameCount; ++i) out[i] = all[i * channels + c] / 32768;
    }
    Module.demoAudioBuffer = buffer;
});

EM_JS(void, web_audio_start, (), {
    const context = Module.demoAudioContext;
    const source = context.createBufferSource();
    source.buffer = Module.demoAudioBuffer;
    source.connect(context.destination);
    if (context.state === "suspended") context.resume();
    Module.demoAudioStart = context.currentTime + 0.05;
    source.start(Module.demoAudioStart);
    Module.demoAudioSource = source;
});

// Seconds heard since the start; negative before it.
EM_JS(double, web_audio_heard_seconds, (), {
    const context = Module.demoAudioContext;
    if (!context || Module.demoAudioStart === undefined) return -1;
    const latency = context.outputLatency || context.baseLatency || 0;
    return context.currentTime - Module.demoAudioStart - latency;
});

EM_JS(void, web_audio_stop, (), {
    if (Module.demoAudioSource) {
        try { Module.demoAudioSource.stop(); } catch (e) {}
        Module.demoAudioSource = undefined;
    }
    Module.demoAudioStart = undefined;
});

// For the page's tests: the music's position as the show reads it, and the audio clock then.
EM_JS(void, web_audio_heard, (int frames), {
    Module.demoHeardFrames = frames;
    Module.demoHeardClock = Module.demoAudioContext.currentTime - Module.demoAudioStart;
});

}  // namespace

bool open(const PcmFormat& format, std::string& error) {
    opened = format;
    heard = 0;
    if (!web_audio_open(format.sampleRate)) {
        error = "the browser offers no Web Audio output; the show plays on without sound";
        return false;
    }
    return true;
}

void prepare(const int16_t* samples, uint32_t frameCount) {
    frames = frameCount;
    web_audio_prepare(samples, static_cast<int>(frameCount), opened.channelCount, opened.sampleRate);
}

void write() { web_audio_start(); }

uint32_t position() {
    const double seconds = web_audio_heard_seconds();
    if (seconds > 0) {
        const double at = seconds * opened.sampleRate;
        const uint32_t now = at >= frames ? frames : static_cast<uint32_t>(at);
        if (now > heard) heard = now;
    }
    web_audio_heard(static_cast<int>(heard));
    return heard;
}

void close() {
    web_audio_stop();
}

const char* backendName() { return "Web Audio"; }

}  // namespace platform::audio
