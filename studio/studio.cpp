#include "studio/studio.h"

#include "embedded/demo_music.h"
#include "gl/gl.h"
#include "platform/platform.h"
#include "render/frame_pipeline.h"
#include "render/overlay_images.h"
#include "studio/show_schedule.h"

#include <algorithm>
#include <cstdio>

namespace studio {

bool Studio::load(std::string& error) {
    if (music.pcm == nullptr && !audio::decodeMusic(content::music.data, content::music.size, music, error)) return false;
    if (options.mute) {
        playback = audio::Playback{&music};
        playback.silent = true;
    } else if (std::string warning; !audio::openPlayback(playback, music, warning)) {
        std::fprintf(stderr, "demo-studio: %s.\n", warning.c_str());
    }

    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glClearColor(0, 0, 0, 1);
    workshop.begin(options.sourceRoot);
    if (!loadPipeline(options.width, options.height, error)) return false;
    if (!brdf.create(error, ibl) || !irradiancePass.compile(error) || !prefilterPass.compile(error)) return false;
    for (EnvironmentProbe& probe : probes) {
        if (probe.hasSky() && !probe.precompute(irradiancePass, prefilterPass, error, ibl)) return false;
    }
    for (OverlayImage& image : overlayImages) image.upload();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // The tree may differ from what was built: take it in at once, as after a save.
    reloadSources();
    watch.start(watchedFolders(workshop));
    if (options.loop) loop = {true, options.loopFrom, options.loopTo};

    audio::startPlayback(playback);
    seekTo(options.loop && options.start < options.loopFrom ? options.loopFrom : options.start);
    return true;
}

void Studio::unload() {
    watch.stop();
    workshop.end();
    for (EnvironmentProbe& probe : probes) {
        if (probe.hasSky()) probe.release();
    }
    releasePipeline();
    for (OverlayImage& image : overlayImages) image.release();
    irradiancePass.release();
    prefilterPass.release();
    glDeleteTextures(1, &brdf.texture);
    brdf.texture = 0;
    audio::closePlayback(playback);
    audio::releaseMusic(music);
}

int32_t Studio::frameTime() const { return audio::readClock(playback) + Lead; }

void Studio::seekTo(int32_t t) {
    t = std::clamp(t, Lead, ShowEnd);
    audio::seekPlayback(playback, audio::frameAtClock(t - Lead, music.sampleRate));
}

void Studio::togglePause() {
    if (playback.paused) {
        audio::resumePlayback(playback);
    } else {
        audio::pausePlayback(playback);
    }
}

void Studio::handle(platform::KeyPress press) {
    using platform::Key;
    switch (press.key) {
        case Key::Space: togglePause(); break;
        case Key::H:
            headsUp = !headsUp;
            if (!headsUp && workshop.error.empty()) platform::setWindowTitle("demo-studio");
            break;
        case Key::L: loop = loop.on ? Loop{} : barAround(frameTime()); break;
        default: seekTo(seekTarget(press, frameTime())); break;
    }
}

ReloadResult Studio::reloadSources() {
    const bool hadError = !workshop.error.empty();
    const ReloadResult result = workshop.reload();
    if (!result.ok) {
        std::fprintf(stderr, "demo-studio: keeping the last good version; fix this and save again:\n%s",
                     workshop.error.c_str());
        const std::string firstLine = workshop.error.substr(0, workshop.error.find('\n'));
        platform::setWindowTitle(("demo-studio: " + firstLine).c_str());
    } else if (hadError) {
        std::fprintf(stderr, "demo-studio: every source compiles again.\n");
        platform::setWindowTitle("demo-studio");
    }
    return result;
}

std::string Studio::headsUpLine(int32_t t, int32_t frameMilliseconds) const {
    static const char* const sceneNames[] = {"Figure", "Title card", "Lattice"};
    char line[160];
    std::snprintf(line, sizeof line, "demo-studio  beat %d.%03d (%d)  %s  %d ms%s%s", t / 1000, t % 1000, t,
                  sceneNames[sceneAt(t)], frameMilliseconds, paused() ? "  paused" : "",
                  loop.on ? "  loop" : "");
    return line;
}

void Studio::draw(int32_t t) { drawFrame(sceneAt(t), t, t); }

bool Studio::frame() {
    if (!platform::pumpMessages()) return false;
    for (const platform::KeyPress& press : platform::takeKeyPresses()) handle(press);

    const int64_t noticed = platform::nowMilliseconds();
    const bool changed = watch.changed(noticed);
    ReloadResult reloaded;
    if (changed) reloaded = reloadSources();

    int32_t t = frameTime();
    if (loop.on && (t > loop.to || t < loop.from)) {
        seekTo(loop.from);
        t = frameTime();
    }
    draw(std::min(t, ShowEnd));
    platform::present();
    const int64_t shown = platform::nowMilliseconds();
    if (headsUp && workshop.error.empty()) {
        platform::setWindowTitle(headsUpLine(t, static_cast<int32_t>(shown - previousPresent)).c_str());
    }
    previousPresent = shown;

    if (changed && (reloaded.programsSwapped > 0 || reloaded.timelineSwapped)) {
        lastReloadMilliseconds = static_cast<int32_t>(platform::nowMilliseconds() - noticed);
        std::fprintf(stderr, "demo-studio: %d program%s and the timeline reloaded; new picture after %d ms.\n",
                     reloaded.programsSwapped, reloaded.programsSwapped == 1 ? "" : "s", lastReloadMilliseconds);
    }
    return true;
}

}  // namespace studio
