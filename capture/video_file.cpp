#include "capture/video_file.h"

#include "base/interrupts.h"
#include "capture/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Appends the low `bytes` bytes of `value`, least significant first, whatever the machine's own
// byte order: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

}  // namespace

std::vector<std::string> videoArguments(VideoFormat format, bool bottomUp) {
    const std::string flip = bottomUp ? "vflip," : "";
    if (format == VideoFormat::Publish) {
        // The conversion is ours, not ffmpeg's default (BT.601): the matrix the tags announce.
        return {"-vf", flip + "scale=out_color_matrix=bt709:out_range=tv:flags=bicubic+accurate_rnd,format=yuv420p",
                "-c:v", "libx264", "-preset", "medium", "-crf", "18",
                "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
                "-movflags", "+faststart", "-f", "mp4"};
    }
    // Every frame a key frame of its own (FFV1 is intra only), so shards join at any frame; the
    // slices' checksums let a damaged file be found by decoding it. The tags say what the pixels
    // are: the sRGB the output pass writes (BT.709 primaries, the sRGB curve), RGB at full range.
    std::vector<std::string> arguments = {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-g", "1",
                                          "-slices", "4", "-slicecrc", "1",
                                          "-color_primaries", "bt709", "-color_trc", "iec61966-2-1", "-colorspace", "rgb",
                                          "-color_range", "pc", "-f", "matroska"};
    if (bottomUp) arguments.insert(arguments.begin(), {"-vf", "vflip"});
    return arguments;
}

// With -shortest the output ends with the shorter of picture and sound, so music left over after
// the last frame is cut off. A shard leaves the switch and gets -an, no sound at all.
std::vector<std::string> soundArguments(VideoFormat format) {
    switch (format) {
    case VideoFormat::Publish: return {"-c:a", "aac", "-b:a", "192k", "-shortest"};
    case VideoFormat::Master: return {"-c:a", "flac", "-shortest"};
    case VideoFormat::Shard: break;
    }
    return {"-an"};
}

bool writeMusicWav(files::NewFile& file, const MusicSpan& music, std::string& reason) {
    std::string header;
    const int32_t channels = music.channels;
    const uint32_t dataBytes = static_cast<uint32_t>(music.frameCount * channels * 2);
    header += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 44-byte header less 8 is 36, plus
    // the samples.
    putLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    putLe(header, 16, 4);
    putLe(header, 1, 2);  // PCM
    putLe(header, static_cast<uint32_t>(channels), 2);
    putLe(header, static_cast<uint32_t>(music.sampleRate), 4);
    putLe(header, static_cast<uint32_t>(music.sampleRate * channels * 2), 4);
    putLe(header, static_cast<uint32_t>(channels * 2), 2);
    putLe(header, 16, 2);
    header += "data";
    putLe(header, dataBytes, 4);
    // Splits the range into sample frames taken from the track and silence after it. With
    // musicFrames 100, firstFrame 80 and frameCount 50, inMusic is 20 and 30 frames are silent,
    // 120 bytes in stereo. A range starting at 120 gives min(50, -20), raised to 0: all silence,
    // and the test below then skips the track's samples altogether.
    const int64_t inMusic = std::max<int64_t>(0, std::min(music.frameCount, music.musicFrames - music.firstFrame));
    const std::vector<char> silence(static_cast<size_t>((music.frameCount - inMusic) * channels * 2), 0);
    return files::writeToNewFile(file, header.data(), header.size(), reason) &&
           (inMusic <= 0 ||
            files::writeToNewFile(file, music.pcm + music.firstFrame * channels, size_t(inMusic * channels * 2), reason)) &&
           files::writeToNewFile(file, silence.data(), silence.size(), reason) && files::closeNewFile(file, reason);
}

bool openVideo(VideoFile& video, const VideoRequest& request, std::string& error) {
    // Absolute paths behind "file:" so that no name the user gives reads as an option or a protocol.
    const std::string absolute = std::filesystem::absolute(request.output).string();
    video.output = request.output;
    video.width = request.width;
    video.height = request.height;
    const bool sound = request.format != VideoFormat::Shard;
    std::string reason;
    // Each file in the making is named for removal by a second interrupt as soon as it exists.
    const auto made = [](const files::NewFile& file) {
        if (!file.temporary.empty()) interrupts::removeOnAbruptEnd(file.temporary.string());
        return true;
    };
    if (sound && (!files::openScratchFile(std::filesystem::path(absolute).parent_path(), video.audio, reason) ||
                  !made(video.audio) || !writeMusicWav(video.audio, request.music, reason))) {
        files::discardNewFile(video.audio);
        error = "could not write the music of the range next to " + request.output + ": " + reason;
        return false;
    }
    if (!files::openNewFile(absolute, video.video, reason) || !made(video.video) || !files::closeNewFile(video.video, reason)) {
        files::discardNewFile(video.video);
        files::discardNewFile(video.audio);
        error = "could not make the video " + request.output + ": " + reason;
        return false;
    }
    // A device named as the output (/dev/null) is written by ffmpeg in place.
    const std::string written = video.video.temporary.empty() ? video.video.target.string() : video.video.temporary.string();

    std::vector<std::string> arguments = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "rgba",
        "-video_size", std::to_string(request.width) + "x" + std::to_string(request.height),
        "-framerate", std::to_string(request.fps), "-i", "pipe:0"};
    if (sound) arguments.insert(arguments.end(), {"-f", "wav", "-i", "file:" + video.audio.temporary.string(), "-map", "0:v", "-map", "1:a"});
    for (const std::string& a : soundArguments(request.format)) arguments.push_back(a);
    if (!request.shardTag.empty()) arguments.insert(arguments.end(), {"-metadata", "DEMO_SHARD=" + request.shardTag});
    for (const std::string& a : videoArguments(request.format, true)) arguments.push_back(a);
    arguments.push_back("file:" + written);

    int fds[2];
    if (::pipe(fds) != 0) {
        files::discardNewFile(video.video);
        files::discardNewFile(video.audio);
        error = std::string("could not make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);  // dup2 onto stdin clears it in ffmpeg
    video.ffmpeg = startProgram(request.ffmpeg, arguments, fds[0], -1, error);
    ::close(fds[0]);
    if (video.ffmpeg > 0) interrupts::endOnAbruptEnd(video.ffmpeg);
    if (video.ffmpeg < 0) {
        ::close(fds[1]);
        files::discardNewFile(video.video);
        files::discardNewFile(video.audio);
        return false;
    }
    // Never blocked in a write: writeVideoFrame waits in poll, where a stop can reach it.
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    video.pipe = fds[1];
    return true;
}

bool writeVideoFrame(VideoFile& video, const std::vector<uint8_t>& rgba, std::string& error) {
    const uint8_t* data = rgba.data();
    size_t left = size_t(video.width) * size_t(video.height) * 4;
    constexpr int StepMs = 100, StalledAfterMs = 3000;
    int waitedSinceStop = 0;
    while (left > 0) {
        pollfd ready = {video.pipe, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, StepMs);
        if (polled == 0 || (polled < 0 && errno == EINTR)) {
            if (interrupts::stopAsked() && (waitedSinceStop += StepMs) >= StalledAfterMs) {
                video.stalled = true;
                error = "ffmpeg took no frames for " + std::to_string(StalledAfterMs / 1000) + " s after the stop";
                return false;
            }
            continue;
        }
        const ssize_t written = ::write(video.pipe, data, std::min<size_t>(left, 65536));
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (written <= 0) {
            error = "ffmpeg stopped taking frames (see its message above)";
            return false;
        }
        data += written;
        left -= size_t(written);
    }
    ++video.framesSent;
    return true;
}

namespace {

// Ends ffmpeg's input and waits for it: for ever while it works, ten seconds once a stop was
// asked, and not at all when it had stopped taking frames (it is ended then).
int endFfmpeg(VideoFile& video) {
    if (video.pipe >= 0) ::close(video.pipe);
    video.pipe = -1;
    const double limit = video.stalled ? 0.0 : interrupts::stopAsked() ? 10.0 : -1.0;
    const int status = video.ffmpeg > 0 ? waitForProgram(video.ffmpeg, limit) : -1;
    video.ffmpeg = -1;
    return status;
}

// "v.stopped.mp4", then "v.stopped-2.mp4" ... beside `output` ("capture.stopped.mp4" for a name
// too long to take the addition).
std::filesystem::path stoppedName(const std::filesystem::path& output, int n) {
    std::string name = (output.filename().string().size() > 230 ? std::string("capture") : output.stem().string()) + ".stopped";
    if (n > 1) name += "-" + std::to_string(n);
    return output.parent_path() / (name + output.extension().string());
}

}  // namespace

void abandonVideo(VideoFile& video) {
    endFfmpeg(video);
    files::discardNewFile(video.audio);
    files::discardNewFile(video.video);
}

bool finishVideo(VideoFile& video, bool whole, std::string& error) {
    const int status = endFfmpeg(video);
    files::discardNewFile(video.audio);
    error.clear();
    if (video.framesSent == 0) {
        files::discardNewFile(video.video);  // a video without a picture is no video
        return false;
    }
    if (status != 0) {
        files::discardNewFile(video.video);
        error = "ffmpeg could not finish " + video.output + " (see its message above); nothing was kept";
        return false;
    }
    std::string reason;
    if (whole || video.video.temporary.empty()) {
        if (!files::commitNewFile(video.video, reason)) {
            error = "could not name the finished video " + video.output + ": " + reason;
            return false;
        }
        return true;
    }
    // Stopped short: a file already under the name (a finished render, perhaps) stays as it was.
    const std::filesystem::path target = video.video.target;
    if (files::commitNewFileAs(video.video, target, reason)) return true;
    for (int n = 1; n < 100 && errno == EEXIST; ++n) {
        const std::filesystem::path beside = stoppedName(target, n);
        if (files::commitNewFileAs(video.video, beside, reason)) {
            video.keptAs = beside.string();
            return true;
        }
    }
    files::discardNewFile(video.video);
    error = "could not keep the stopped video beside " + video.output + ": " + reason;
    return false;
}
