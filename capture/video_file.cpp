#include "capture/video_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

bool writeWav(files::NewFile& file, const int16_t* pcm, int32_t channels, int32_t sampleRate, int64_t musicFrames,
              int64_t firstFrame, int64_t frameCount, std::string& reason) {
    std::string header;
    const uint32_t dataBytes = static_cast<uint32_t>(frameCount * channels * 2);
    header += "RIFF";
    putLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    putLe(header, 16, 4);
    putLe(header, 1, 2);  // PCM
    putLe(header, static_cast<uint32_t>(channels), 2);
    putLe(header, static_cast<uint32_t>(sampleRate), 4);
    putLe(header, static_cast<uint32_t>(sampleRate * channels * 2), 4);
    putLe(header, static_cast<uint32_t>(channels * 2), 2);
    putLe(header, 16, 2);
    header += "data";
    putLe(header, dataBytes, 4);
    const int64_t inMusic = std::max<int64_t>(0, std::min(frameCount, musicFrames - firstFrame));
    const std::vector<char> silence(static_cast<size_t>((frameCount - inMusic) * channels * 2), 0);
    return files::writeToNewFile(file, header.data(), header.size(), reason) &&
           (inMusic <= 0 || files::writeToNewFile(file, pcm + firstFrame * channels, size_t(inMusic * channels * 2), reason)) &&
           files::writeToNewFile(file, silence.data(), silence.size(), reason) && files::closeNewFile(file, reason);
}

}  // namespace

bool openVideo(VideoFile& video, const std::string& ffmpeg, const std::string& output, int32_t width, int32_t height,
               int32_t fps, const int16_t* pcm, int32_t channels, int32_t sampleRate, int64_t musicFrames,
               int64_t firstFrame, int64_t frameCount, std::string& error) {
    // Absolute paths behind "file:" so that no name the user gives reads as an option or a protocol.
    const std::string absolute = std::filesystem::absolute(output).string();
    video.output = output;
    video.width = width;
    video.height = height;
    std::string reason;
    if (!files::openNewFile(absolute + ".wav", video.audio, reason) ||
        !writeWav(video.audio, pcm, channels, sampleRate, musicFrames, firstFrame, frameCount, reason)) {
        files::discardNewFile(video.audio);
        error = "could not write the music of the range next to " + output + ": " + reason;
        return false;
    }
    if (!files::openNewFile(absolute, video.video, reason) || !files::closeNewFile(video.video, reason)) {
        files::discardNewFile(video.video);
        files::discardNewFile(video.audio);
        error = "could not make the video " + output + ": " + reason;
        return false;
    }
    // A device named as the output (/dev/null) is written by ffmpeg in place.
    const std::string written = video.video.temporary.empty() ? video.video.target.string() : video.video.temporary.string();

    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    const std::string audioInput = "file:" + video.audio.temporary.string();
    const std::string videoOutput = "file:" + written;
    const char* arguments[] = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
        "-f", "rawvideo", "-pixel_format", "rgba", "-video_size", size.c_str(), "-framerate", rate.c_str(),
        "-i", "pipe:0",
        "-i", audioInput.c_str(),
        "-map", "0:v", "-map", "1:a",
        "-vf", "vflip",
        "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
        "-c:a", "aac", "-b:a", "192k",
        "-shortest", "-movflags", "+faststart", "-f", "mp4",
        videoOutput.c_str(), nullptr};

    int fds[2];
    if (::pipe(fds) != 0) {
        files::discardNewFile(video.video);
        files::discardNewFile(video.audio);
        error = std::string("could not make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int failure = posix_spawn(&video.ffmpeg, ffmpeg.c_str(), &actions, &attributes,
                                    const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (failure != 0) {
        ::close(fds[1]);
        files::discardNewFile(video.video);
        files::discardNewFile(video.audio);
        video.ffmpeg = -1;
        error = "could not start " + ffmpeg + ": " + std::strerror(failure);
        return false;
    }
    video.pipe = fds[1];
    return true;
}

bool writeVideoFrame(VideoFile& video, const std::vector<uint8_t>& rgba, std::string& error) {
    const uint8_t* data = rgba.data();
    size_t left = size_t(video.width) * size_t(video.height) * 4;
    while (left > 0) {
        const ssize_t written = ::write(video.pipe, data, left);
        if (written < 0 && errno == EINTR) continue;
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

bool finishVideo(VideoFile& video, std::string& error) {
    if (video.pipe >= 0) ::close(video.pipe);
    video.pipe = -1;
    int status = 0;
    while (video.ffmpeg > 0 && waitpid(video.ffmpeg, &status, 0) < 0 && errno == EINTR) {
    }
    video.ffmpeg = -1;
    files::discardNewFile(video.audio);
    error.clear();
    if (video.framesSent == 0) {
        files::discardNewFile(video.video);  // a video without a picture is no video
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        files::discardNewFile(video.video);
        error = "ffmpeg could not finish " + video.output + " (see its message above); nothing was kept";
        return false;
    }
    std::string reason;
    if (!files::commitNewFile(video.video, reason)) {
        error = "could not name the finished video " + video.output + ": " + reason;
        return false;
    }
    return true;
}
