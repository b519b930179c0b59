// show-report: draws the show as the capture does, measures every frame and the music's loudness
// per beat, and writes report.md, frames.csv, energy.csv and plot.png; see ReportHelp.
#include "audio/clock.h"
#include "audio/music.h"
#include "base/interrupts.h"
#include "base/pixel_font.h"
#include "report/frame_measures.h"
#include "capture/offscreen_gl.h"
#include "capture/png_file.h"
#include "report/report_analysis.h"
#include "report/report_energy.h"
#include "report/report_options.h"
#include "report/report_plan.h"
#include "report/report_plot.h"
#include "report/report_text.h"
#include "capture/show_frames.h"
#include "render/ibl_cache.h"
#include "embedded/demo_music.h"
#include "embedded/show_report_texts.h"
#include "files/new_file.h"
#include "files/standard_output.h"
#include "music_cues.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tools/music/effects.h"
#include "tools/music/loudness.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// Returns the exit code 1, so that a step can report and leave in one statement.
int fail(const std::string& sentence) {
    std::fprintf(stderr, "show-report: %s\n", sentence.c_str());
    return 1;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time left assumes the mean rate so far: 50 of 200 frames in 25 s is 2.00 frames/s, so 75 s
// remain, shown as 1:15. `done` must not exceed `total`, since the difference is unsigned. The
// carriage return rewrites the same line, and the trailing spaces cover the end of a slightly
// longer one.
void showProgress(size_t done, size_t total, double elapsed) {
    const double fps = elapsed > 0.0 ? static_cast<double>(done) / elapsed : 0.0;
    const auto left = fps > 0.0 ? static_cast<int32_t>(std::lround(static_cast<double>(total - done) / fps)) : 0;
    std::fprintf(stderr, "\r%zu of %zu frames  %.2f frames/s  %d:%02d left  ", done, total, fps, left / 60, left % 60);
    std::fflush(stderr);
}

std::vector<MusicMark> marksOf(const content::music_cues::MusicCue* begin, const content::music_cues::MusicCue* end) {
    std::vector<MusicMark> marks;
    for (const auto* cue = begin; cue != end; ++cue) marks.push_back({cue->name, cue->start, cue->end});
    return marks;
}

bool writeText(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::string reason;
    if (files::replaceFile(path, text, reason)) return true;
    error = "could not write " + path.string() + ": " + reason;
    return false;
}

// Negative, so it cannot be mistaken for the exit codes 0, 1, 2 and 130 used here.
constexpr int GoOn = -1;  // a step's answer when the run goes on; otherwise the exit code

// One report's state, from its options to the figures it writes.
struct ReportRun {
    ReportRun(const ReportOptions& o, std::chrono::steady_clock::time_point s) : options(o), started(s) {}
    // Held by reference: the options must outlive the run, as they do in main, where they are
    // declared first.
    const ReportOptions& options;
    std::chrono::steady_clock::time_point started;
    images::PixelFont font;
    // Zero until measureMusic sets it; planTheFrames passes it on and drawAndMeasure divides by
    // it, so both must come later.
    int32_t rate = 0;                 // the music's sample frames per second: the clock's unit
    std::vector<double> beatLoudness;  // LUFS of each beat of the rendered track
    Show show;
    std::vector<MusicMark> sections, hits;
    std::vector<int64_t> plan;        // sample frames to draw at
    std::vector<DrawnFrame> frames;
};

// The plot's font and the offscreen GL.
int startUp(ReportRun& run) {
    std::string error;
    // The font is needed only for the plot at the very end, but parsing it first makes a damaged
    // one end the run before the long drawing.
    if (!images::parsePixelFont(report_texts::pixel_font.text(), run.font, error)) {
        return fail("the plot's font " + std::string(report_texts::pixel_font.name) + " is damaged: " + error);
    }
    if (!openOffscreenGl(run.options.width, run.options.height, error)) {
        std::fprintf(stderr, "show-report: %s\n", error.c_str());
        return 2;
    }
    // Comes before the long steps, which ask stopAsked as they go: loadShow through its keepGoing
    // callback, drawAndMeasure before each frame.
    interrupts::catchThem();
    interrupts::ignoreBrokenPipes();
    return GoOn;
}

// The track as it is heard: its rate for the clock, and the loudness of each of its beats.
int measureMusic(ReportRun& run) {
    audio::Music music;
    std::string error;
    if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) {
        return fail("decoding the music failed: " + error);
    }
    run.rate = music.sampleRate;
    const auto frames = static_cast<size_t>(music.frameCount);
    music::StereoBuffer signal(frames);
    const int32_t channels = music.channelCount;
    for (size_t i = 0; i < frames; ++i) {
        // The samples are interleaved, so sample frame i starts at i * channels. Dividing by 32768
        // maps 16-bit values to -1 up to just below 1. A mono track goes to both sides; channels
        // past the second are not read.
        const int16_t* sample = music.pcm + i * static_cast<size_t>(channels);
        signal.left[i] = sample[0] / 32768.0f;
        signal.right[i] = sample[channels > 1 ? 1 : 0] / 32768.0f;
    }
    // The signal now holds its own copy, and music.pcm must not be read after this.
    audio::releaseMusic(music);
    std::vector<size_t> bounds;
    // Collects the sample frame at which each beat starts, up to the track's end, so n whole beats
    // give n + 1 bounds. With 48000 frames per second, beats of 0.5 s and 100000 frames, they are
    // 0, 24000, 48000, 72000 and 96000: four beats, with the last 4000 frames past the final
    // bound. Each bound is rounded from the beat's own time, so rounding errors do not add up.
    for (int32_t beat = 0;; ++beat) {
        const auto at = static_cast<size_t>(std::llround(audio::secondsOfBeats(beat) * run.rate));
        if (at > frames) break;
        bounds.push_back(at);
    }
    run.beatLoudness = music::spanLoudness(signal, static_cast<float>(run.rate), bounds);
    return GoOn;
}

int loadShow(ReportRun& run) {
    std::string warning, error;
    IblSettings iblSettings = run.options.smallIbl ? quickIblSettings() : IblSettings{};
    // Lets a stop reach the work inside the load: the callback answers false once a stop is asked.
    // It captures nothing and ignores its argument, hence the null context.
    iblSettings.work.keepGoing = {[](void*) { return !interrupts::stopAsked(); }, nullptr};
    if (!run.show.load({run.options.width, run.options.height, iblSettings, platform::screenFramebuffer()},
                       iblCacheFolder("demo"), warning, error)) {
        // A stop can also make the load fail, so it is asked about first; otherwise it would be
        // reported as an error. 130 is the shell's customary code for an end by Ctrl-C (128 +
        // signal 2).
        if (interrupts::stopAsked()) {
            std::fprintf(stderr, "show-report: stopped while drawing the lighting maps; nothing was written\n");
            return 130;
        }
        return fail(error);
    }
    if (!warning.empty()) std::fprintf(stderr, "show-report: %s\n", warning.c_str());
    return GoOn;
}

// The frames to draw: the base rate, and the cue rate around each section start and hit.
void planTheFrames(ReportRun& run) {
    run.sections = marksOf(std::begin(content::music_cues::sections), std::end(content::music_cues::sections));
    run.hits = marksOf(std::begin(content::music_cues::hits), std::end(content::music_cues::hits));
    // Section starts come first and hits after them, so the list is not in order of time, and a
    // hit on a section's start puts the same time in twice.
    std::vector<double> cueSeconds;
    for (const MusicMark& s : run.sections) cueSeconds.push_back(secondsOf(s.start));
    for (const MusicMark& h : run.hits) cueSeconds.push_back(secondsOf(h.start));
    run.plan = planFrames(run.options.fromSeconds, run.options.toSeconds, run.options.fps, cueSeconds, run.rate);
}

// Draws and measures the planned frames, until they are done or a stop is asked.
void drawAndMeasure(ReportRun& run) {
    // The progress line rewrites itself with carriage returns, which would only clutter a log file
    // or a pipe.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    run.frames.reserve(run.plan.size());
    // The pixels of the frame drawn before; empty only until the first frame is measured, which is
    // how that frame gets no predecessor to compare with.
    std::vector<uint8_t> previous;
    const auto loopStart = std::chrono::steady_clock::now();
    for (const int64_t sample : run.plan) {
        // Leaves run.frames shorter than the plan; main asks stopAsked again and drops the partial
        // result.
        if (interrupts::stopAsked()) break;
        const int32_t clock = audio::milliBeatsFromFrames(static_cast<uint32_t>(sample), run.rate);
        drawShowFrame(run.show, clock);
        platform::present();
        const platform::headless::Frame& frame = platform::headless::lastFrame();
        const PictureView now{frame.rgba.data(), frame.width, frame.height};
        // Takes the new frame's width and height for the old pixels, which holds as long as the
        // picture size stays the same during the run.
        const PictureView before{previous.data(), frame.width, frame.height};
        // Two times are kept: the music's, straight from the sample position (72000 at 48000 per
        // second is 1.5 s), and the show's in MilliBeats, which includes CaptureLead. The cue
        // offsets are taken from the second.
        run.frames.push_back({static_cast<double>(sample) / run.rate, clock + CaptureLead,
                              measureFrame(now, previous.empty() ? nullptr : &before)});
        // Must follow the measuring, or the frame would be compared with itself. It copies the
        // pixels, because `frame` only refers to the platform's last frame.
        previous = frame.rgba;
        if (terminal) showProgress(run.frames.size(), run.plan.size(), secondsSince(loopStart));
    }
    if (terminal) std::fputc('\n', stderr);
}

// The analysis, written into the output folder: report.md, frames.csv, energy.csv and plot.png.
int writeReport(ReportRun& run) {
    const ReportOptions& options = run.options;
    // The span ends at the time asked for, not at the last drawn frame, so that frame stands for
    // the time up to --to.
    const ShowReport report = analyseShow(run.frames, options.toSeconds, run.sections, run.hits);
    const EnergyReport energy = analyseEnergy(run.frames, options.toSeconds, run.beatLoudness, run.sections, run.hits);
    const ReportSetting setting{options.width, options.height, options.fps, iblSourceText(run.show.iblSource())};
    const std::filesystem::path folder(options.output);
    std::error_code failure;
    // A folder that already exists is no failure here.
    std::filesystem::create_directories(folder, failure);
    if (failure) return fail("could not create the folder " + options.output + ": " + failure.message());
    const Plot plot = drawReportPlot(report, energy, run.frames, run.sections, run.hits, run.font);
    std::string error;
    // The files are written in this order and the first failure stops the chain, leaving those
    // already written in place.
    if (!writeText(folder / "report.md", reportMarkdown(report, energy, run.frames, setting), error) ||
        !writeText(folder / "frames.csv", framesCsv(report, run.frames), error) ||
        !writeText(folder / "energy.csv", energyCsv(energy), error) ||
        !writeRgbPng((folder / "plot.png").string(), plot.width, plot.height, plot.rgb, error)) {
        return fail(error);
    }
    // Only the section lines go to stdout; progress, messages and the closing figures go to
    // stderr, so stdout can be piped. When this print fails the exit code is 1, although the files
    // are already written.
    if (!files::printToStandardOutput("show-report", sectionSummaries(report))) return 1;
    std::fprintf(stderr,
                 "show-report: the picture against the music's loudness over the show: r lit %.2f, brightness %.2f, "
                 "change %.2f (%d bars)\n",
                 energy.show.lit, energy.show.brightness, energy.show.change, energy.show.rows);
    std::fprintf(stderr, "show-report: %zu frames in %.1f s (lighting maps %s); written to %s\n", run.frames.size(),
                 secondsSince(run.started), iblSourceText(run.show.iblSource()), options.output.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before anything else, so the time in the closing line includes loading and the
    // lighting maps.
    const auto started = std::chrono::steady_clock::now();
    ReportOptions options;
    std::string error;
    if (!parseReportOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "show-report: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        return files::printToStandardOutput("show-report", reportHelp()) ? 0 : 1;
    }
    ReportRun run(options, started);
    // The order matters: loadShow and the drawing come after startUp has opened the GL, and
    // planTheFrames needs the rate from measureMusic. Any answer but GoOn ends the program with
    // that code.
    if (const int code = startUp(run); code != GoOn) return code;
    if (const int code = measureMusic(run); code != GoOn) return code;
    if (const int code = loadShow(run); code != GoOn) return code;
    planTheFrames(run);
    drawAndMeasure(run);
    // The show is released while the platform is still open. writeReport asks run.show for its
    // iblSource after this, so release must leave that answer intact.
    run.show.release();
    platform::close();
    if (interrupts::stopAsked()) {
        std::fprintf(stderr, "show-report: stopped after %zu of %zu frames; nothing was written\n", run.frames.size(),
                     run.plan.size());
        return 130;
    }
    return writeReport(run);
}
