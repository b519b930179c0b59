// show-report: draws the show as the capture does, measures every frame and writes report.md,
// frames.csv and plot.png; see ReportHelp.
#include "audio/clock.h"
#include "audio/music.h"
#include "base/interrupts.h"
#include "base/pixel_font.h"
#include "report/frame_measures.h"
#include "capture/offscreen_gl.h"
#include "capture/png_file.h"
#include "report/report_analysis.h"
#include "report/report_options.h"
#include "report/report_plan.h"
#include "report/report_plot.h"
#include "report/report_text.h"
#include "capture/show_frames.h"
#include "embedded/demo_music.h"
#include "embedded/show_report_texts.h"
#include "files/new_file.h"
#include "music_cues.h"
#include "platform/headless.h"
#include "platform/platform.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

int fail(const std::string& sentence) {
    std::fprintf(stderr, "show-report: %s\n", sentence.c_str());
    return 1;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    ReportOptions options;
    std::string error;
    if (!parseReportOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "show-report: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(reportHelp().c_str(), stdout);
        return 0;
    }
    images::PixelFont font;
    if (!images::parsePixelFont(report_texts::pixel_font.text(), font, error)) {
        return fail("the plot's font " + std::string(report_texts::pixel_font.name) + " is damaged: " + error);
    }
    if (!openOffscreenGl(options.width, options.height, error)) {
        std::fprintf(stderr, "show-report: %s\n", error.c_str());
        return 2;
    }
    interrupts::catchThem();
    interrupts::ignoreBrokenPipes();

    audio::Music music;
    if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) {
        return fail("decoding the music failed: " + error);
    }
    const int32_t rate = music.sampleRate;
    audio::releaseMusic(music);  // only its rate is needed: the clock counts its sample frames

    Show show;
    std::string warning;
    IblSettings iblSettings = options.smallIbl ? quickIblSettings() : IblSettings{};
    iblSettings.work.keepGoing = {[](void*) { return !interrupts::stopAsked(); }, nullptr};
    if (!show.load({options.width, options.height, iblSettings, platform::screenFramebuffer()}, iblCacheFolder("demo"), warning,
                   error)) {
        if (interrupts::stopAsked()) {
            std::fprintf(stderr, "show-report: stopped while drawing the lighting maps; nothing was written\n");
            return 130;
        }
        return fail(error);
    }
    if (!warning.empty()) std::fprintf(stderr, "show-report: %s\n", warning.c_str());

    const std::vector<MusicMark> sections =
        marksOf(std::begin(content::music_cues::sections), std::end(content::music_cues::sections));
    const std::vector<MusicMark> hits = marksOf(std::begin(content::music_cues::hits), std::end(content::music_cues::hits));
    std::vector<double> cueSeconds;
    for (const MusicMark& s : sections) cueSeconds.push_back(secondsOf(s.start));
    for (const MusicMark& h : hits) cueSeconds.push_back(secondsOf(h.start));
    const std::vector<int64_t> plan = planFrames(options.fromSeconds, options.toSeconds, options.fps, cueSeconds, rate);

    const bool terminal = isatty(STDERR_FILENO) != 0;
    std::vector<DrawnFrame> frames;
    frames.reserve(plan.size());
    std::vector<uint8_t> previous;
    const auto loopStart = std::chrono::steady_clock::now();
    for (const int64_t sample : plan) {
        if (interrupts::stopAsked()) break;
        const int32_t clock = audio::milliBeatsFromFrames(static_cast<uint32_t>(sample), rate);
        drawShowFrame(show, clock);
        platform::present();
        const platform::headless::Frame& frame = platform::headless::lastFrame();
        const PictureView now{frame.rgba.data(), frame.width, frame.height};
        const PictureView before{previous.data(), frame.width, frame.height};
        frames.push_back({static_cast<double>(sample) / rate, clock + CaptureLead,
                          measureFrame(now, previous.empty() ? nullptr : &before)});
        previous = frame.rgba;
        if (terminal) showProgress(frames.size(), plan.size(), secondsSince(loopStart));
    }
    if (terminal) std::fputc('\n', stderr);
    show.release();
    platform::close();
    if (interrupts::stopAsked()) {
        std::fprintf(stderr, "show-report: stopped after %zu of %zu frames; nothing was written\n", frames.size(),
                     plan.size());
        return 130;
    }

    const ShowReport report = analyseShow(frames, options.toSeconds, sections, hits);
    const ReportSetting setting{options.width, options.height, options.fps, iblSourceText(show.iblSource())};
    const std::filesystem::path folder(options.output);
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure) return fail("could not create the folder " + options.output + ": " + failure.message());
    const Plot plot = drawReportPlot(report, frames, sections, hits, font);
    if (!writeText(folder / "report.md", reportMarkdown(report, frames, setting), error) ||
        !writeText(folder / "frames.csv", framesCsv(report, frames), error) ||
        !writeRgbPng((folder / "plot.png").string(), plot.width, plot.height, plot.rgb, error)) {
        return fail(error);
    }
    std::fputs(sectionSummaries(report).c_str(), stdout);
    std::fprintf(stderr, "show-report: %zu frames in %.1f s (lighting maps %s); written to %s\n", frames.size(),
                 secondsSince(started), iblSourceText(show.iblSource()), options.output.c_str());
    return 0;
}
