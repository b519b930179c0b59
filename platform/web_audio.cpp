// Browser audio: the prepared PCM as one Web Audio buffer, played once. The page makes the
// AudioContext on the click that starts the show (browsers keep audio locked until a gesture);
// the position is the context's clock since the start, less the output's latency, so the
// picture follows what is heard.
//
// A context that is not running a few seconds after Play (no output device, an autoplay policy
// that refuses, a resume() that never settles) would hold the position at 0 for ever: the show
// then plays in silence on the page's clock, as the desktop build does without a device, and the
// page says so in one sentence. Should the context start later, the music starts where the
// picture is and its clock takes over. A hidden tab holds picture and music together: the
// context is suspended (or the silent clock held) until the tab is shown again.
#include "platform/audio.h"

#include <emscripten.h>

namespace platform::audio {
namespace {

PcmFormat opened{44100, 2};
uint32_t frames = 0;
uint32_t heard = 0;

// How long after Play the context has to reach "running" before the show goes silent.
constexpr int SoundStartMilliseconds = 3000;

EM_JS(int, web_audio_open, (int rate), {
    if (!Module.demoAudioContext || Module.demoAudioContext.state === "closed") {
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

// Starts the music, or the silent clock when the context does not run by `waitUntil` ms after
// Play. Module.demoSound holds the one playing: its clock is `music` (seconds of music heard) at
// the context's time `from`, or, silent, `music` at the page's time `from`.
EM_ASYNC_JS(void, web_audio_start, (int waitMilliseconds), {
    const context = Module.demoAudioContext;
    const playedAt = Module.demoPlayedAt !== undefined ? Module.demoPlayedAt : performance.now();
    if (context.state !== "running") {
        try { context.resume().catch(() => {}); } catch (e) {}
        while (context.state !== "running" && performance.now() - playedAt < waitMilliseconds) {
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }
    const sound = { context, source: undefined, silent: true, hidden: false, music: 0, from: performance.now() };
    Module.demoSound = sound;
    // Seconds of music heard now, on whichever clock runs. The context's clock stands still while
    // it is suspended, so a hidden tab holds the music's position by itself.
    sound.position = () => {
        if (sound.silent) return sound.music + (sound.hidden ? 0 : (performance.now() - sound.from) / 1000);
        const latency = context.outputLatency || context.baseLatency || 0;
        return sound.music + context.currentTime - sound.from - latency;
    };
    // The music from `at` seconds on, starting a little ahead on the context's clock.
    const play = (at) => {
        const lead = 0.05;
        const source = context.createBufferSource();
        source.buffer = Module.demoAudioBuffer;
        source.connect(context.destination);
        const when = context.currentTime + lead, offset = at > 0 ? at + lead : 0;
        source.start(when, Math.min(offset, source.buffer.duration));
        sound.source = source;
        sound.silent = false;
        sound.music = offset;
        sound.from = when;
    };
    if (context.state === "running") {
        play(0);
    } else if (Module.demoNoSound) {
        Module.demoNoSound("The browser did not start the sound (no audio output, or it is blocked), so the show " +
                           "plays in silence; click the picture to try the sound again.");
    }
    sound.onState = () => {
        if (sound.silent && !sound.hidden && context.state === "running" && Module.demoSound === sound) {
            play(sound.position());
            if (Module.demoSoundStarted) Module.demoSoundStarted();
        }
    };
    context.addEventListener("statechange", sound.onState);
    sound.onVisibility = () => {
        const hidden = document.visibilityState === "hidden";
        if (hidden === sound.hidden) return;
        if (sound.silent) {
            if (hidden) sound.music = sound.position();
            else sound.from = performance.now();
        } else if (hidden) {
            context.suspend().catch(() => {});
        } else {
            context.resume().catch(() => {});
        }
        sound.hidden = hidden;
    };
    document.addEventListener("visibilitychange", sound.onVisibility);
});

// Seconds heard since the start, negative before it, read for the moment the frame about to be
// drawn will be on the screen: the frame time's fixed lead (the page's Module.demoFixedLead, ms)
// makes up for a desktop's display; a browser's frame takes as long as it is measured to take
// (Module.demoScreenLead, ms; see web_backend.cpp), and the difference is added.
EM_JS(double, web_audio_heard_seconds, (), {
    if (!Module.demoSound) return -1;
    const lead = Module.demoScreenLead !== undefined && Module.demoFixedLead !== undefined ? Module.demoScreenLead - Module.demoFixedLead : 0;
    return Module.demoSound.position() + lead / 1000;
});

EM_JS(void, web_audio_stop, (), {
    const sound = Module.demoSound;
    if (!sound) return;
    if (sound.source) {
        try { sound.source.stop(); } catch (e) {}
        sound.source.disconnect();
    }
    sound.context.removeEventListener("statechange", sound.onState);
    document.removeEventListener("visibilitychange", sound.onVisibility);
    Module.demoSound = undefined;
});

// For the page's tests: the music's position as the show reads it.
EM_JS(void, web_audio_heard, (int frames), { Module.demoHeardFrames = frames; });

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

void write() { web_audio_start(SoundStartMilliseconds); }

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
