/*
 * Runs the show from the audio position. load() brings up music, sound, pipeline and text, reads
 * the sources and starts the clock. Each frame() then handles input, takes in changed files, reads
 * the time from the playback and draws, so a seek moves the sound and the picture follows. Reload
 * errors gather in workshop.error, which the heads-up text shows while the last good version plays
 * on. unload() keeps the track view's unsaved edits before it takes the rest down.
 */
#include "studio/studio.h"

#include "base/interrupts.h"
#include "embedded/demo_music.h"
#include "gl/gl.h"
#include "platform/platform.h"
#include "studio/show_schedule.h"

#include <algorithm>
#include <cstdio>

namespace studio {
namespace {

constexpr int32_t ErrorLinesShown = 6;  // of a reload's errors on screen; stderr has them all

// Escape, a closed window and SIGINT, SIGTERM or SIGHUP stop the lighting work between its
// tiles, and then the studio.
bool keepLoading(void* studio) {
    if (platform::pumpMessages() && !interrupts::stopAsked()) return true;
    // The flag outlives the interrupted work: the next frame() sees it and returns false, whatever
    // became of the lighting maps.
    static_cast<Studio*>(studio)->quitRequested = true;
    return false;
}

// Without a cache folder the start-up line has said so already.
void reportCacheWarning(const std::string& warning, const std::string& cacheFolder) {
    if (!warning.empty() && !cacheFolder.empty()) std::fprintf(stderr, "demo-studio: %s\n", warning.c_str());
}

}  // namespace

bool Studio::load(std::string& error) {
    if (music.pcm == nullptr && !audio::decodeMusic(content::music.data, content::music.size, music, error)) return false;
    if (options.mute) {
        playback = audio::Playback{&music};
        playback.silent = true;
    } else if (std::string warning; !audio::openPlayback(playback, music, warning)) {
        // Sound that cannot be opened costs a line on stderr and nothing more; load() goes on and
        // the time is still read from the playback.
        std::fprintf(stderr, "demo-studio: %s.\n", warning.c_str());
    }

    glClearColor(0, 0, 0, 1);
    workshop.begin(options.sourceRoot, show);
    // The callback keeps this Studio's address, so the object must not move while `ibl` is in use.
    // It is set before show.load, which takes `ibl`.
    ibl.work.keepGoing = {&keepLoading, this};
    std::string warning;
    if (!show.load({options.width, options.height, ibl, platform::screenFramebuffer()}, lightingCache, warning, error)) {
        return false;
    }
    reportCacheWarning(warning, lightingCache);
    if (!headsUp.create(options.width, options.height, error)) return false;
    trackPanel.create(options.width, options.height);
    glBindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());

    // The tree may differ from what was built: take it in at once, as after a save.
    reloadSources();
    // The first reload's result is not checked: a source that does not compile leaves its error on
    // screen and the studio starts all the same.
    watch.start(watchedFolders(workshop));
    if (options.loop) loop = {true, options.loopFrom, options.loopTo};

    audio::startPlayback(playback);
    // A start before the loop moves up to it: with a loop from 8000 and a start of 0, playing
    // begins at 8000.
    seekTo(options.loop && options.start < options.loopFrom ? options.loopFrom : options.start);
    return true;
}

void Studio::unload() {
    // Comes before workshop.end() because it needs the timeline's path. Further down, the playback
    // closes before the music it points to is released.
    keepUnsavedTracks();
    watch.stop();
    trackPanel.release();
    headsUp.release();
    show.release();
    workshop.end();
    audio::closePlayback(playback);
    audio::releaseMusic(music);
}

int32_t Studio::frameTime() const { return audio::readClock(playback) + options.lead; }

void Studio::seekTo(int32_t t) {
    // The lower bound is the lead, as the music cannot stand before its own start: with a lead of
    // 100, a seek to 0 becomes 100, which is clock 0. The lead must not exceed ShowEnd.
    t = std::clamp(t, options.lead, ShowEnd);
    audio::seekPlayback(playback, audio::frameAtClock(t - options.lead, music.sampleRate));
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
    // The track view is asked first, so Left moves its cursor while it is open and seeks the music
    // while it is not.
    if (handleTrackKey(press)) return;
    switch (press.key) {
        case Key::Space: togglePause(); break;
        case Key::H: statusShown = !statusShown; break;
        case Key::L: loop = loop.on ? Loop{} : barAround(frameTime()); break;
        case Key::Left:
        case Key::Right:
        case Key::PageUp:
        case Key::PageDown:
        case Key::Home: seekTo(seekTarget(press, frameTime(), options.lead)); break;
        default: break;
    }
}

ReloadResult Studio::reloadSources() {
    // Read before the reload, so that going from an error to none is reported once and an ordinary
    // good reload stays quiet.
    const bool hadError = !workshop.error.empty();
    ReloadResult result = workshop.reload();
    if (result.skySwapped) {
        // The maps follow the new sky; the music plays on meanwhile, so the picture catches up.
        std::fprintf(stderr, "demo-studio: the sky changed; drawing its lighting maps%s.\n",
                     options.draftLighting ? "" : " at the show's sizes (minutes without a GPU; --draft-lighting takes seconds)");
        std::string warning;
        std::string error;
        if (!show.relight(ibl, lightingCache, warning, error)) {
            // Added to the workshop's errors, so a failed relight shows on screen and on stderr
            // like a source that does not compile.
            workshop.error += "the lighting maps: " + error + "\n";
            result.ok = false;
        }
        reportCacheWarning(warning, lightingCache);
    }
    if (!result.ok) {
        std::fprintf(stderr, "demo-studio: keeping the last good version; fix this and save again:\n%s",
                     workshop.error.c_str());
    } else if (hadError) {
        std::fprintf(stderr, "demo-studio: every source compiles again.\n");
    }
    return result;
}

std::vector<TextLine> Studio::headsUpLines(int32_t t, int32_t frameMilliseconds) const {
    std::vector<TextLine> lines;
    if (statusShown) {
        char reload[48] = "";
        if (!workshop.error.empty()) {
            std::snprintf(reload, sizeof reload, "  sources: error");
        } else if (lastReloadMilliseconds >= 0) {
            std::snprintf(reload, sizeof reload, "  reloaded in %d ms", lastReloadMilliseconds);
        }
        char line[160];
        std::snprintf(line, sizeof line, "beat %d.%03d  (%d)  %s  lead %d  %d ms  %.1f fps%s%s%s%s", t / 1000, t % 1000,
                      t, SceneNames[indexOf(sceneAt(t))], options.lead, frameMilliseconds, frameRate.perSecond(),
                      paused() ? "  paused" : "",
                      loop.on ? "  loop" : "", reload, tracks.unsaved() ? "  unsaved edits" : "");
        lines.push_back({line, TextKind::Text});
    }
    int32_t errorLines = 0;
    // Blank lines are skipped without counting towards the limit. A last line without a newline
    // ends at the text's size, where min() puts a failed find.
    for (size_t start = 0; start < workshop.error.size() && errorLines < ErrorLinesShown;) {
        const size_t end = std::min(workshop.error.find('\n', start), workshop.error.size());
        if (end > start) {
            lines.push_back({workshop.error.substr(start, end - start), TextKind::Error});
            ++errorLines;
        }
        start = end + 1;
    }
    return lines;
}

void Studio::draw(int32_t t) { show.drawFrame(sceneAt(t), t, t); }

bool Studio::frame() {
    if (quitRequested || !platform::pumpMessages() || interrupts::stopAsked()) return false;
    for (const platform::KeyPress& press : platform::takeKeyPresses()) handle(press);
    for (const platform::MouseEvent& event : platform::takeMouseEvents()) handleMouse(event);

    const int64_t noticed = platform::nowMilliseconds();
    const bool changed = watch.changed(noticed);
    for (const std::string& folder : watch.takeGone()) {
        std::fprintf(stderr, "demo-studio: %s was moved away or removed; the show plays on as it was and takes up the folder "
                             "again once it is back.\n", folder.c_str());
    }
    ReloadResult reloaded;
    // Must come before the reload: it decides whether the workshop compiles the view's edits or
    // the file.
    if (changed) timelineFileChanged();
    if (changed) reloaded = reloadSources();
    const bool swapped = changed && (reloaded.programsSwapped > 0 || reloaded.timelineSwapped);

    int32_t t = frameTime();
    // Leaving the loop at either end, by playing or by a seek, returns to its start. The time is
    // read again because the seek moved the clock.
    if (loop.on && (t > loop.to || t < loop.from)) {
        seekTo(loop.from);
        t = frameTime();
    }
    t = std::min(t, ShowEnd);
    if (!paused()) tracks.setRowAt(t);  // the cursor follows the playhead, and the playhead it when paused
    draw(t);
    const int64_t drawn = platform::nowMilliseconds();
    frameRate.presented(drawn);
    const std::vector<TextLine> lines = headsUpLines(t, static_cast<int32_t>(drawn - previousPresent));
    headsUp.draw(lines, options.width, options.height);
    // The panel starts below the heads-up text; with no lines this frame, usedRows would not
    // describe anything on screen, so it starts at 0.
    drawTracks(lines.empty() ? 0 : headsUp.grid.usedRows);
    platform::present();
    previousPresent = drawn;
    if (swapped) {
        // Taken after present(), so the figure covers compiling, drawing and presenting.
        lastReloadMilliseconds = static_cast<int32_t>(platform::nowMilliseconds() - noticed);
        std::string what = reloaded.programsSwapped == 0 ? ""
                           : std::to_string(reloaded.programsSwapped) + (reloaded.programsSwapped == 1 ? " program" : " programs");
        if (reloaded.timelineSwapped) what += what.empty() ? "the timeline" : " and the timeline";
        std::fprintf(stderr, "demo-studio: %s reloaded; new picture after %d ms.\n", what.c_str(), lastReloadMilliseconds);
    }
    return true;
}

}  // namespace studio
