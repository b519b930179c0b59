// capture: renders the show offline to PNG files, an .mp4 or an .mkv master with its music, or
// shards of a range to join; see CaptureHelp.
#include "audio/music.h"
#include "base/interrupts.h"
#include "capture/capture_options.h"
#include "capture/fingerprint.h"
#include "capture/frames_folder.h"
#include "capture/frame_writer.h"
#include "capture/nearest_upscale.h"
#include "capture/offscreen_gl.h"
#include "capture/png_file.h"
#include "capture/screen_readback.h"
#include "capture/shards.h"
#include "capture/show_frames.h"
#include "render/ibl_cache.h"
#include "capture/video_file.h"
#include "embedded/demo_music.h"
#include "files/new_file.h"
#include "files/standard_output.h"
#include "gl/gl.h"
#include "platform/headless.h"
#include "platform/platform.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

// Gives exit code 1, for a capture that failed while running. Options or a GL that can't be used
// give 2 in main, and a stop asked for by signal gives 130.
int fail(const std::string& sentence) {
    std::fprintf(stderr, "capture: %s\n", sentence.c_str());
    return 1;
}

// steady_clock never jumps when the system's time is set, so the rates and timings built on it
// can't turn negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Called from `write`, so on the writing thread. The carriage return redraws one line, and the
// spaces at its end cover leftovers of a longer one. With 30 of 150 frames after 10 s the rate is
// 3 frames/s, and the 120 left take 40 s, shown as 0:40.
void showProgress(int32_t done, int32_t total, double elapsed) {
    const double fps = elapsed > 0.0 ? done / elapsed : 0.0;
    const int32_t left = fps > 0.0 ? static_cast<int32_t>(std::lround((total - done) / fps)) : 0;
    std::fprintf(stderr, "\r%d of %d frames  %.2f frames/s  %d:%02d left  ", done, total, fps, left / 60, left % 60);
    std::fflush(stderr);
}

bool writesVideo(OutputKind kind) {
    return kind == OutputKind::Video || kind == OutputKind::Master || kind == OutputKind::Shard;
}

// The music's sample frames heard during the frames [first, end) of the range.
MusicSpan musicOf(const audio::Music& music, const CaptureOptions& options, FrameSpan frames) {
    // Both ends are rounded from their own time, not from a length per frame, so neighbouring
    // spans meet without gap or overlap. At 48000 Hz and 144 fps, frames 0, 1 and 2 get 333, 334
    // and 333 samples, together exactly 1000.
    const int32_t rate = music.sampleRate;
    const int64_t firstSample = std::llround((options.fromSeconds + double(frames.first) / options.fps) * rate);
    const int64_t endSample = std::llround((options.fromSeconds + double(frames.end) / options.fps) * rate);
    MusicSpan span;
    span.pcm = music.pcm;
    span.channels = music.channelCount;
    span.sampleRate = rate;
    span.musicFrames = music.frameCount;
    span.firstFrame = firstSample;
    span.frameCount = endSample - firstSample;
    return span;
}

// What captures that were killed left of their files in the making where this one writes: only
// files of the exact form a writer makes whose writer's lock is free (files/new_file.h).
void removeLeftovers(const CaptureOptions& options) {
    const std::filesystem::path output = options.output;
    const bool folder = options.kind == OutputKind::Folder || options.kind == OutputKind::Shard;
    const int removed = files::removeDeadWritersFiles(folder ? output : output.has_parent_path() ? output.parent_path() : ".");
    if (removed > 0)
        std::fprintf(stderr, "capture: removed %d %s that a stopped capture left beside %s\n", removed,
                     removed == 1 ? "file" : "files", options.output.c_str());
}

// --join: no drawing, no GL; the shards' frames and the music of the whole range.
int join(const CaptureOptions& options) {
    interrupts::catchThem();
    interrupts::ignoreBrokenPipes();
    removeLeftovers(options);
    audio::Music music;
    std::string error;
    if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) {
        return fail("decoding the music failed: " + error);
    }
    const Show show;  // only its texts, for the fingerprint: a join draws nothing
    const bool joined = joinShards(options, musicOf(music, options, {0, frameCount(options)}), programFingerprint(show), error);
    audio::releaseMusic(music);
    if (joined) return 0;
    if (!error.empty()) return fail(error);
    std::fprintf(stderr, "capture: stopped while joining; nothing was written\n");
    return 130;
}

// One capture of a range or a still: what it loads, writes and measures, step by step.
struct CaptureRun {
    const CaptureOptions& options;
    std::chrono::steady_clock::time_point started;
    audio::Music music;
    Show show;
    ScreenReadback readback;
    VideoFile video;
    FramesFolderLock framesLock;
    bool madeFolder = false;     // the run made the output folder
    bool stillWasThere = false;  // a still's file was there before
    FrameSpan frames;
    double startup = 0.0, loopSeconds = 0.0, finishing = 0.0;
    double drawing = 0.0, readBack = 0.0, writerWaiting = 0.0, writerWriting = 0.0;  // seconds in all
    int32_t drawn = 0, done = 0;
    bool failed = false, kept = true;
    std::string error, finishError;

    CaptureRun(const CaptureOptions& options_, std::chrono::steady_clock::time_point started_)
        : options(options_), started(started_) {}
    int32_t total() const { return frames.end - frames.first; }
};

constexpr int GoOn = -1;  // a step's answer when the run goes on; otherwise the exit code

// The GL, the music, the show with its lighting maps and the read-back buffers.
int startUp(CaptureRun& run) {
    const CaptureOptions& options = run.options;
    if (!openOffscreenGl(options.width, options.height, run.error)) {
        std::fprintf(stderr, "capture: %s\n", run.error.c_str());
        return 2;
    }
    interrupts::catchThem();
    interrupts::ignoreBrokenPipes();
    if (!audio::decodeMusic(content::music.data, content::music.size, run.music, run.error)) {
        return fail("decoding the music failed: " + run.error);
    }
    std::string warning;
    IblSettings iblSettings = captureIblSettings(options);
    iblSettings.work.keepGoing = {[](void*) { return !interrupts::stopAsked(); }, nullptr};
    if (!run.show.load({options.width, options.height, iblSettings, platform::screenFramebuffer()}, iblCacheFolder("demo"),
                       warning, run.error)) {
        if (interrupts::stopAsked()) {
            std::fprintf(stderr, "capture: stopped while drawing the lighting maps; nothing was written\n");
            return 130;
        }
        return fail(run.error);
    }
    if (!warning.empty()) std::fprintf(stderr, "capture: %s\n", warning.c_str());
    if (!run.readback.create(options.width, options.height, run.error)) return fail(run.error);
    glFinish();
    run.startup = secondsSince(run.started);
    run.frames = framesToDraw(options);
    return GoOn;
}

// The folder (locked for a frames folder) or the video in the making, with its music.
int openOutput(CaptureRun& run) {
    const CaptureOptions& options = run.options;
    std::error_code unseen;  // the options checked the path; a file that cannot be seen was not there
    run.stillWasThere = options.kind == OutputKind::Still && std::filesystem::exists(options.output, unseen);
    if (options.kind == OutputKind::Folder || options.kind == OutputKind::Shard) {
        std::error_code failure;
        run.madeFolder = std::filesystem::create_directory(options.output, failure);
        if (failure) return fail("could not create the folder " + options.output + ": " + failure.message());
        if (options.kind == OutputKind::Folder) {
            if (!lockFramesFolder(options.output, run.framesLock, run.error)) return fail(run.error);
            interrupts::removeOnAbruptEnd(run.framesLock.path.string());
        }
    }
    removeLeftovers(options);
    if (!writesVideo(options.kind)) return GoOn;
    VideoRequest request;
    request.ffmpeg = options.ffmpeg;
    request.output = options.output;
    request.format = options.kind == OutputKind::Video ? VideoFormat::Publish : VideoFormat::Master;
    if (options.kind == OutputKind::Shard) {
        request.output = (std::filesystem::path(options.output) / shardFileName(options.shard, options.shards)).string();
        request.format = VideoFormat::Shard;
        request.shardTag = shardTag(options, options.shard, options.shards, programFingerprint(run.show));
    }
    request.width = outputWidth(options);
    request.height = outputHeight(options);
    request.fps = options.fps;
    request.music = musicOf(run.music, options, run.frames);
    if (!openVideo(run.video, request, run.error)) return fail(run.error);  // its files are removed by a second interrupt
    return GoOn;
}

// Two threads: this one draws frame after frame and starts reading each back into a pixel
// buffer, collecting it once the next is drawn; the writer takes the pixels from there, in
// order, and writes them (upscaled, PNG-encoded or piped to ffmpeg) while the drawing goes on.
void drawAndWrite(CaptureRun& run) {
    const CaptureOptions& options = run.options;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto loopStart = std::chrono::steady_clock::now();
    const int32_t rate = run.music.sampleRate;
    const int32_t width = outputWidth(options), height = outputHeight(options);
    std::vector<uint8_t> rgb, scaled;  // the writer's own
    const auto write = [&](int32_t n, const std::vector<uint8_t>& rgba, std::string& writeError) {
        if (options.scale > 1) upscaleNearest(rgba, options.width, options.height, options.scale, scaled);
        const std::vector<uint8_t>& picture = options.scale > 1 ? scaled : rgba;
        bool written = true;
        if (writesVideo(options.kind)) {
            written = writeVideoFrame(run.video, picture, writeError);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", n);
            const std::string path =
                options.kind == OutputKind::Still ? options.output : (std::filesystem::path(options.output) / name).string();
            written = writeFramePng(path, width, height, picture, rgb, writeError);
        }
        if (written && terminal) showProgress(n - run.frames.first + 1, run.total(), secondsSince(loopStart));
        return written;
    };
    FrameWriter writer(2, run.readback.bytes(), write);
    int32_t handed = 0;
    bool readFailed = false;
    // Collects the oldest read into a buffer the writer has done with and hands it over.
    const auto handOldest = [&] {
        std::vector<uint8_t>* pixels = writer.take();
        if (pixels == nullptr) return false;
        const auto step = std::chrono::steady_clock::now();
        readFailed = !run.readback.collect(*pixels);
        run.readBack += secondsSince(step);
        if (readFailed) return false;
        writer.hand(pixels, run.frames.first + handed++);
        return true;
    };
    while (run.drawn < run.total() && !interrupts::stopAsked() && !writer.failed()) {
        // The demo's clock counts played sample frames; frame n is heard at from + n / fps, in a
        // shard as in the whole range.
        const int32_t n = run.frames.first + run.drawn;
        const double seconds = options.fromSeconds + double(n) / options.fps;
        auto step = std::chrono::steady_clock::now();
        drawShowFrame(run.show, clockAt(seconds, rate));
        run.drawing += secondsSince(step);
        ++run.drawn;
        step = std::chrono::steady_clock::now();
        run.readback.start();
        run.readBack += secondsSince(step);
        if (run.readback.pending() == ScreenReadback::Depth && !handOldest()) break;
    }
    // What was drawn before a stop is written too.
    while (run.readback.pending() > 0 && handOldest()) {
    }
    run.readback.release();
    run.failed = !writer.finish(run.error);
    if (readFailed && !run.failed) {
        run.failed = true;
        run.error = "the GL could not hand over the frame read back; the GL driver failed";
    }
    run.done = writer.written();
    run.writerWaiting = writer.waitingSeconds();
    run.writerWriting = writer.writingSeconds();
    if (terminal) std::fputc('\n', stderr);
    run.loopSeconds = secondsSince(loopStart);
}

// Closes the video (a shard stopped short is not kept: a join would have a hole) and lets go of
// the show and the music.
void finishOutput(CaptureRun& run) {
    const auto finishStart = std::chrono::steady_clock::now();
    const bool partShard = run.options.kind == OutputKind::Shard && run.done < run.total();
    if (partShard) abandonVideo(run.video);
    else if (writesVideo(run.options.kind)) run.kept = finishVideo(run.video, run.done == run.total(), run.finishError);
    run.finishing = secondsSince(finishStart);
    run.show.release();
    audio::releaseMusic(run.music);
}

// Per frame: the drawing thread's parts over the frames drawn, the writer's over those written.
void printTimings(const CaptureRun& run) {
    const double perDrawn = 1000.0 / std::max(run.drawn, 1), perWritten = 1000.0 / std::max(run.done, 1);
    std::fprintf(stderr,
                 "capture: start-up %.2f s (lighting maps %s); %d %s at %dx%d in %.2f s, %.2f frames/s; "
                 "drawing thread per frame: drawing %.1f ms, waiting for the read-back %.1f ms, waiting for the "
                 "writer %.1f ms; writing thread per frame: %s %.1f ms; finishing the file %.2f s\n",
                 run.startup, iblSourceText(run.show.iblSource()), run.done, run.done == 1 ? "frame" : "frames",
                 outputWidth(run.options), outputHeight(run.options),
                 run.loopSeconds, run.done / std::max(run.loopSeconds, 1e-9), perDrawn * run.drawing, perDrawn * run.readBack,
                 perDrawn * run.writerWaiting, writesVideo(run.options.kind) ? "handing to ffmpeg" : "PNG encoding and writing",
                 perWritten * run.writerWriting, run.finishing);
}

// What the run says at its end, and its exit code.
int outcome(CaptureRun& run) {
    const CaptureOptions& options = run.options;
    const bool stopped = interrupts::stopAsked();
    if (run.failed && stopped && run.video.stalled) {
        std::fprintf(stderr, "capture: stopped after %d of %d frames; ffmpeg had stopped taking them, so it was ended and "
                             "nothing was written\n", run.done, run.total());
        return 130;
    }
    if (run.failed) {
        switch (options.kind) {
        case OutputKind::Video:
        case OutputKind::Master:
        case OutputKind::Shard:
        case OutputKind::Join: return fail(run.error);
        case OutputKind::Folder:
            return fail(run.error + (run.done > 0 ? "; the frames before it are kept" : "; no frame was written"));
        case OutputKind::Still:
            return fail(run.error + (run.stillWasThere ? "; the picture that was there is left as it was" : "; nothing was written"));
        }
    }
    if (stopped && run.done == 0) {
        std::string left;
        if (options.kind == OutputKind::Folder || options.kind == OutputKind::Shard) {
            std::error_code ignored;
            run.framesLock.release();
            if (run.madeFolder) std::filesystem::remove(options.output, ignored);  // only while still empty
        } else if (std::error_code unseen; std::filesystem::exists(options.output, unseen)) {
            left = ", and " + options.output + " is left as it was";
        }
        std::fprintf(stderr, "capture: stopped before the first frame; nothing was written%s\n", left.c_str());
        return 130;
    }
    if (stopped && !run.kept) {
        std::fprintf(stderr, "capture: stopped after %d of %d frames; %s\n", run.done, run.total(), run.finishError.c_str());
        return 130;
    }
    if (!run.kept) return fail(run.finishError);
    if (stopped && options.kind == OutputKind::Shard && run.done < run.total()) {
        std::error_code ignored;
        if (run.madeFolder) std::filesystem::remove(options.output, ignored);  // only while empty
        std::fprintf(stderr, "capture: stopped after %d of %d frames; a shard is kept only whole, so nothing was written\n",
                     run.done, run.total());
        return 130;
    }
    if (stopped && !run.video.keptAs.empty()) {
        std::fprintf(stderr, "capture: stopped after %d of %d frames; they are kept in %s, which plays, and %s is left as it was\n",
                     run.done, run.total(), run.video.keptAs.c_str(), options.output.c_str());
        return 130;
    }
    if (stopped) {
        std::fprintf(stderr, "capture: stopped after %d of %d frames; %s\n", run.done, run.total(),
                     writesVideo(options.kind) ? "the video holds them and plays" : "the frames written are kept");
        return 130;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    CaptureOptions options;
    std::string error;
    if (!parseCaptureOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "capture: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        return files::printToStandardOutput("capture", captureHelp()) ? 0 : 1;
    }
    if (options.fingerprint) {
        const Show show;
        std::printf("%s\n", fingerprintText(programFingerprint(show)).c_str());
        return 0;
    }
    if (options.kind == OutputKind::Join) return join(options);

    CaptureRun run(options, started);
    if (const int code = startUp(run); code != GoOn) return code;
    if (const int code = openOutput(run); code != GoOn) return code;
    drawAndWrite(run);
    finishOutput(run);
    if (options.timings) printTimings(run);
    return outcome(run);
}
