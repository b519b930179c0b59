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
#include "capture/video_file.h"
#include "embedded/demo_music.h"
#include "files/new_file.h"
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

int fail(const std::string& sentence) {
    std::fprintf(stderr, "capture: %s\n", sentence.c_str());
    return 1;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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

// What captures that were killed left of their files in the making where this one writes.
void removeLeftovers(const CaptureOptions& options) {
    const std::filesystem::path output = options.output;
    int removed = 0;
    if (options.kind == OutputKind::Folder || options.kind == OutputKind::Shard) {
        removed += files::removeDeadWritersFiles(output, options.kind == OutputKind::Folder ? "frame_" : "shard-");
    } else {
        removed += files::removeDeadWritersFiles(output.has_parent_path() ? output.parent_path() : ".", output.filename().string());
    }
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
        std::fputs(CaptureHelp, stdout);
        return 0;
    }
    if (options.fingerprint) {
        const Show show;
        std::printf("%s\n", fingerprintText(programFingerprint(show)).c_str());
        return 0;
    }
    if (options.kind == OutputKind::Join) return join(options);
    if (!openOffscreenGl(options.width, options.height, error)) {
        std::fprintf(stderr, "capture: %s\n", error.c_str());
        return 2;
    }

    interrupts::catchThem();
    interrupts::ignoreBrokenPipes();

    audio::Music music;
    if (!audio::decodeMusic(content::music.data, content::music.size, music, error)) {
        return fail("decoding the music failed: " + error);
    }
    Show show;
    std::string warning;
    IblSettings iblSettings = captureIblSettings(options);
    iblSettings.work.keepGoing = {[](void*) { return !interrupts::stopAsked(); }, nullptr};
    if (!show.load({options.width, options.height, iblSettings, platform::screenFramebuffer()}, iblCacheFolder("demo"), warning,
                   error)) {
        if (interrupts::stopAsked()) {
            std::fprintf(stderr, "capture: stopped while drawing the lighting maps; nothing was written\n");
            return 130;
        }
        return fail(error);
    }
    if (!warning.empty()) std::fprintf(stderr, "capture: %s\n", warning.c_str());
    ScreenReadback readback;
    if (!readback.create(options.width, options.height, error)) return fail(error);
    glFinish();
    const double startup = secondsSince(started);

    const FrameSpan frames = framesToDraw(options);
    const int32_t total = frames.end - frames.first;
    const int32_t rate = music.sampleRate;
    const int32_t width = outputWidth(options), height = outputHeight(options);
    VideoFile video;
    std::error_code unseen;  // the options checked the path; a file that cannot be seen was not there
    const bool stillWasThere = options.kind == OutputKind::Still && std::filesystem::exists(options.output, unseen);
    bool madeFolder = false;
    FramesFolderLock framesLock;
    if (options.kind == OutputKind::Folder || options.kind == OutputKind::Shard) {
        std::error_code failure;
        madeFolder = std::filesystem::create_directory(options.output, failure);
        if (failure) return fail("could not create the folder " + options.output + ": " + failure.message());
        if (options.kind == OutputKind::Folder) {
            if (!lockFramesFolder(options.output, framesLock, error)) return fail(error);
            interrupts::removeOnAbruptEnd(framesLock.path.string());
        }
    }
    removeLeftovers(options);
    if (writesVideo(options.kind)) {
        VideoRequest request;
        request.ffmpeg = options.ffmpeg;
        request.output = options.output;
        request.format = options.kind == OutputKind::Video ? VideoFormat::Publish : VideoFormat::Master;
        if (options.kind == OutputKind::Shard) {
            request.output = (std::filesystem::path(options.output) / shardFileName(options.shard, options.shards)).string();
            request.format = VideoFormat::Shard;
            request.shardTag = shardTag(options, options.shard, options.shards, programFingerprint(show));
        }
        request.width = width;
        request.height = height;
        request.fps = options.fps;
        request.music = musicOf(music, options, frames);
        if (!openVideo(video, request, error)) return fail(error);
        interrupts::removeOnAbruptEnd(video.video.temporary.string());
        interrupts::removeOnAbruptEnd(video.audio.temporary.string());
        interrupts::endOnAbruptEnd(video.ffmpeg);
    }

    // Two threads: this one draws frame after frame and starts reading each back into a pixel
    // buffer, collecting it once the next is drawn; the writer takes the pixels from there, in
    // order, and writes them (upscaled, PNG-encoded or piped to ffmpeg) while the drawing goes on.
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const auto loopStart = std::chrono::steady_clock::now();
    std::vector<uint8_t> rgb, scaled;  // the writer's own
    const auto write = [&](int32_t n, const std::vector<uint8_t>& rgba, std::string& writeError) {
        if (options.scale > 1) upscaleNearest(rgba, options.width, options.height, options.scale, scaled);
        const std::vector<uint8_t>& picture = options.scale > 1 ? scaled : rgba;
        bool written = true;
        if (writesVideo(options.kind)) {
            written = writeVideoFrame(video, picture, writeError);
        } else {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", n);
            const std::string path =
                options.kind == OutputKind::Still ? options.output : (std::filesystem::path(options.output) / name).string();
            written = writeFramePng(path, width, height, picture, rgb, writeError);
        }
        if (written && terminal) showProgress(n - frames.first + 1, total, secondsSince(loopStart));
        return written;
    };
    FrameWriter writer(2, readback.bytes(), write);
    double drawing = 0.0, readBack = 0.0;
    int32_t drawn = 0, handed = 0;
    bool readFailed = false;
    // Collects the oldest read into a buffer the writer has done with and hands it over.
    const auto handOldest = [&] {
        std::vector<uint8_t>* pixels = writer.take();
        if (pixels == nullptr) return false;
        const auto step = std::chrono::steady_clock::now();
        readFailed = !readback.collect(*pixels);
        readBack += secondsSince(step);
        if (readFailed) return false;
        writer.hand(pixels, frames.first + handed++);
        return true;
    };
    while (drawn < total && !interrupts::stopAsked() && !writer.failed()) {
        // The demo's clock counts played sample frames; frame n is heard at from + n / fps, in a
        // shard as in the whole range.
        const int32_t n = frames.first + drawn;
        const double seconds = options.fromSeconds + double(n) / options.fps;
        const int32_t clock = clockAt(seconds, rate);
        auto step = std::chrono::steady_clock::now();
        drawShowFrame(show, clock);
        drawing += secondsSince(step);
        ++drawn;
        step = std::chrono::steady_clock::now();
        readback.start();
        readBack += secondsSince(step);
        if (readback.pending() == ScreenReadback::Depth && !handOldest()) break;
    }
    // What was drawn before a stop is written too.
    while (readback.pending() > 0 && handOldest()) {
    }
    readback.release();
    bool failed = !writer.finish(error);
    if (readFailed && !failed) {
        failed = true;
        error = "the GL could not hand over the frame read back; the GL driver failed";
    }
    const int32_t done = writer.written();
    if (terminal) std::fputc('\n', stderr);

    bool kept = true;
    std::string finishError;
    const double loopSeconds = secondsSince(loopStart);
    const auto finishStart = std::chrono::steady_clock::now();
    // A shard is joined only whole: one stopped short would leave a gap in the show.
    const bool partShard = options.kind == OutputKind::Shard && done < total;
    if (partShard) abandonVideo(video);
    else if (writesVideo(options.kind)) kept = finishVideo(video, finishError);
    const double finishing = secondsSince(finishStart);
    show.release();
    audio::releaseMusic(music);

    if (options.timings) {
        // Per frame: the drawing thread's parts over the frames drawn, the writer's over those written.
        const double perDrawn = 1000.0 / std::max(drawn, 1), perWritten = 1000.0 / std::max(done, 1);
        std::fprintf(stderr,
                     "capture: start-up %.2f s (lighting maps %s); %d frames at %dx%d in %.2f s, %.2f frames/s; "
                     "drawing thread per frame: drawing %.1f ms, waiting for the read-back %.1f ms, waiting for the "
                     "writer %.1f ms; writing thread per frame: %s %.1f ms; finishing the file %.2f s\n",
                     startup, iblSourceText(show.iblSource), done, width, height, loopSeconds,
                     done / std::max(loopSeconds, 1e-9), perDrawn * drawing, perDrawn * readBack,
                     perDrawn * writer.waitingSeconds(),
                     writesVideo(options.kind) ? "handing to ffmpeg" : "PNG encoding and writing",
                     perWritten * writer.writingSeconds(), finishing);
    }
    if (failed) {
        switch (options.kind) {
        case OutputKind::Video:
        case OutputKind::Master:
        case OutputKind::Shard:
        case OutputKind::Join: return fail(error);
        case OutputKind::Folder:
            return fail(error + (done > 0 ? "; the frames before it are kept" : "; no frame was written"));
        case OutputKind::Still:
            return fail(error + (stillWasThere ? "; the picture that was there is left as it was" : "; nothing was written"));
        }
    }
    if (interrupts::stopAsked() && done == 0) {
        std::string left;
        if (options.kind == OutputKind::Folder || options.kind == OutputKind::Shard) {
            std::error_code ignored;
            framesLock.release();
            if (madeFolder) std::filesystem::remove(options.output, ignored);  // only while still empty
        } else if (std::error_code unseenNow; std::filesystem::exists(options.output, unseenNow)) {
            left = ", and " + options.output + " is left as it was";
        }
        std::fprintf(stderr, "capture: stopped before the first frame; nothing was written%s\n", left.c_str());
        return 130;
    }
    if (interrupts::stopAsked() && !kept) {
        std::fprintf(stderr, "capture: stopped after %d of %d frames; %s\n", done, total, finishError.c_str());
        return 130;
    }
    if (!kept) return fail(finishError);
    if (interrupts::stopAsked() && partShard) {
        std::error_code ignored;
        if (madeFolder) std::filesystem::remove(options.output, ignored);  // only while empty
        std::fprintf(stderr, "capture: stopped after %d of %d frames; a shard is kept only whole, so nothing was written\n",
                     done, total);
        return 130;
    }
    if (interrupts::stopAsked()) {
        std::fprintf(stderr, "capture: stopped after %d of %d frames; %s\n", done, total,
                     writesVideo(options.kind) ? "the video holds them and plays"
                                                       : "the frames written are kept");
        return 130;
    }
    return 0;
}
