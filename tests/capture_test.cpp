// The capture program run as a user runs it, and the lighting-map cache it loads through. Every
// test works in a fresh temporary folder that also stands in for the user's cache folder.
#include "audio/clock.h"
#include "audio/music.h"
#include "capture/capture_options.h"
#include "capture/frame_writer.h"
#include "capture/frames_folder.h"
#include "capture/offscreen_gl.h"
#include "capture/show_frames.h"
#include "capture/video_file.h"
#include "files/new_file.h"
#include "gl/gl.h"
#include "support/picture_file.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/show_parts.h"
#include "render/ibl_cache.h"
#include "embedded/demo_music.h"
#include "timeline/scene_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The smallest picture of the show's proportions whose coarsest bloom level keeps a pixel.
constexpr int32_t Width = 256;
constexpr int32_t Height = 144;
constexpr const char* Size = "256x144";

struct CaptureRun {
    int status = -1;     // exit status, or -1 when the program did not exit
    int signal = 0;      // the signal that ended it, when one did
    std::string stderrText;
};

// Runs the capture program with `arguments`, its stderr kept; `path` replaces PATH when given.
// `whileRunning`, when given, is called with the program's process id before it is waited for.
CaptureRun runCapture(const std::vector<std::string>& arguments, const char* path = nullptr,
                      const std::function<void(pid_t)>& whileRunning = {}) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (path != nullptr && std::string(*e).rfind("PATH=", 0) == 0) continue;
        environment.emplace_back(*e);
    }
    if (path != nullptr) environment.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> texts = {CAPTURE_PROGRAM};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);

    static int runs = 0;  // runs may overlap: each keeps its stderr in a file of its own
    const fs::path errors =
        fs::temp_directory_path() / ("capture_test_stderr_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    CaptureRun run;
    if (posix_spawn(&child, CAPTURE_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        if (whileRunning) whileRunning(child);
        int status = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errors);
    run.stderrText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove(errors);
    return run;
}

std::vector<unsigned char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder for one test, which is also the cache folder ($XDG_CACHE_HOME) of the runs.
class CaptureFolder : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("capture_test_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "out");
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<fs::path> written() const {
        std::vector<fs::path> paths;
        for (const auto& entry : fs::recursive_directory_iterator(folder / "out")) paths.push_back(entry.path());
        return paths;
    }

    fs::path folder;
};

using CaptureArguments = CaptureFolder;

TEST_F(CaptureArguments, EachBadArgumentGetsOneSentenceAFailingExitAndWritesNothing) {
    const std::string out = (folder / "out").string();
    // Links that point at themselves, for every option that takes a path.
    const fs::path loops = folder / "loops";
    fs::create_directories(loops);
    for (const char* name : {"loop.png", "loop.mkv", "loop"}) fs::create_symlink(loops / name, loops / name);
    const std::string loop = (loops / "loop").string();
    const char* const looping = "(Too many levels of symbolic links); name another path";
    struct Case {
        std::vector<std::string> arguments;
        const char* says;
        const char* path = nullptr;  // PATH of the run, when not the test's
    };
    const Case cases[] = {
        {{"--bogus", "--output", out + "/a.mp4"}, "unknown option --bogus"},
        {{"--still", "300b", "--output", out + "/a.png"}, "lies after the end of the show"},
        {{"--still", "soon", "--output", out + "/a.png"}, "is not a time"},
        {{"--still", "12.5", "--output", out + "/a.png"}, "is not a time; write beats as 90b"},
        {{"--still", "70.1234b", "--output", out + "/a.png"}, "is not a time"},
        {{"--from", "10b", "--to", "5b", "--output", out + "/frames"}, "must lie before --to"},
        {{"--size", "0x90", "--still", "1b", "--output", out + "/a.png"}, "is too small"},
        {{"--size", "1x1", "--still", "1b", "--output", out + "/a.png"}, "is too small"},
        {{"--size", "160x90", "--still", "1b", "--output", out + "/a.png"}, "give at least 128 pixels a side"},
        {{"--size", "160by90", "--still", "1b", "--output", out + "/a.png"}, "is not a size"},
        {{"--size", "99999x144", "--still", "1b", "--output", out + "/a.png"}, "give at most 8192 pixels a side"},
        {{"--fps", "0", "--output", out + "/frames"}, "is not a frame rate"},
        {{"--still", "1b"}, "no --output given"},
        {{"--output", out + "/a.png"}, "holds one picture"},
        {{"--still", "1b", "--output", out + "/a.mp4"}, "one .png file"},
        {{"--still", "1b", "--output", out + "/missing/a.png"}, "does not exist"},
        {{"--size", "161x144", "--output", out + "/a.mp4"}, "even width and height"},
        {{"--from", "1b", "--to", "2b", "--output", out + "/a.mp4"}, "ffmpeg is not on the PATH", "/nonexistent"},
        {{"--from", "1b", "--to", "2b", "--output", out + "/a.mkv"}, "ffmpeg is not on the PATH", "/nonexistent"},
        {{"--fps"}, "--fps needs a value"},
        {{"--scale", "0", "--output", out + "/a.mp4"}, "is not a scale"},
        {{"--scale", "1.5", "--output", out + "/a.mp4"}, "is not a scale"},
        {{"--scale", "9", "--output", out + "/a.mp4"}, "give a whole number from 1 to 8"},
        {{"--scale", "7", "--output", out + "/a.mkv"}, "makes 8960x5040 pixels, more than 7680x4320"},
        {{"--size", "129x144", "--scale", "3", "--output", out + "/a.mp4"}, "even width and height"},
        {{"--shard", "0/3", "--output", out + "/shards"}, "is not a shard"},
        {{"--shard", "4/3", "--output", out + "/shards"}, "is not a shard"},
        {{"--shard", "2", "--output", out + "/shards"}, "is not a shard"},
        {{"--shard", "1/2", "--output", out + "/a.mkv"}, "give --output a folder"},
        {{"--shard", "1/2", "--still", "1b", "--output", out + "/shards"}, "not a --still"},
        {{"--from", "90b", "--to", "90.1b", "--shard", "1/4", "--output", out + "/shards"}, "more shards than frames"},
        {{"--join", out + "/missing", "--output", out + "/a.mkv"}, "given to --join does not exist"},
        {{"--join", "/etc/passwd", "--output", out + "/a.mkv"}, "/etc/passwd given to --join is a file, not a folder"},
        {{"--join", out, "--output", out + "/a.avi"}, "name ending in .mkv or .mp4"},
        {{"--join", out, "--shard", "1/2", "--output", out + "/a.mkv"}, "give one of them"},
        {{"--still", "1b", "--output", (loops / "loop.png").string()}, looping},
        {{"--from", "1b", "--to", "2b", "--output", (loops / "loop.mkv").string()}, looping},
        {{"--from", "1b", "--to", "2b", "--output", loop + "/"}, looping},
        {{"--still", "1b", "--output", loop + "/a.png"}, looping},
        {{"--shard", "1/2", "--output", loop}, looping},
        {{"--join", loop, "--output", out + "/a.mkv"}, looping},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        SCOPED_TRACE(line);
        const CaptureRun run = runCapture(c.arguments, c.path);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
        EXPECT_TRUE(written().empty());
        EXPECT_FALSE(fs::exists(folder / "cache" / "demo"));
    }
    // The help to a standard output that is full or closed is not taken for shown.
    for (const char* redirect : {">/dev/full", ">&-"}) {
        SCOPED_TRACE(redirect);
        const fs::path says = folder / "says.txt";
        const int status = std::system((std::string(CAPTURE_PROGRAM) + " --help " + redirect + " 2>" + says.string()).c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        std::ifstream in(says);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_NE(text.find("capture: could not write to the standard output"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        fs::remove(says);
    }
}

TEST_F(CaptureArguments, TheDefaultRangeDrawsTheShowToItsLastFrameTime) {
    std::string output = (folder / "out" / "frames").string();
    char program[] = "capture", option[] = "--output";
    char* argv[] = {program, option, output.data()};
    CaptureOptions options;
    std::string error;
    ASSERT_TRUE(parseCaptureOptions(3, argv, options, error)) << error;
    const int32_t frames = frameCount(options);
    const auto frameTime = [&](int32_t n) {
        return clockAt(options.fromSeconds + double(n) / options.fps, 44100) + CaptureLead;
    };
    EXPECT_EQ(frameTime(0), 0);
    EXPECT_LE(frameTime(frames - 1), ShowEndTime) << "the last frame lies inside the show";
    EXPECT_GE(frameTime(frames), ShowEndTime - 1) << "the first frame not drawn lies at the end of the show";
}

// The GL tests share one headless screen of the capture tests' size.
class CaptureGl : public CaptureFolder {
protected:
    static void SetUpTestSuite() {
        unsetenv("XDG_CACHE_HOME");  // GL's own shader cache keeps to the user's folder
        std::string error;
        if (!openOffscreenGl(Width, Height, error)) FAIL() << error;
    }
    static void TearDownTestSuite() { platform::close(); }
};

// The maps of `capture --small-ibl`.
IblSettings smallIbl() {
    CaptureOptions options;
    options.smallIbl = true;
    return captureIblSettings(options);
}

// The presented frame as RGB with rows from the top, as a PNG file holds it.
std::vector<uint8_t> presentedRgb() {
    platform::present();
    const platform::headless::Frame& frame = platform::headless::lastFrame();
    std::vector<uint8_t> rgb;
    for (int32_t y = frame.height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < frame.width; ++x) {
            const uint8_t* p = &frame.rgba[size_t(4 * (y * frame.width + x))];
            rgb.insert(rgb.end(), p, p + 3);
        }
    }
    return rgb;
}

TEST_F(CaptureGl, AStillIsTheShowAtItsOwnTimeAndTwoCapturesOfItAreIdentical) {
    // Beat 190: the Lattice with the strobing words, whose probe takes the Figure's maps. A capture
    // has no display delay to make up for, so its frame at clock T is the show at T, not T + lead.
    Show show;
    std::string warning, error;
    ASSERT_TRUE(show.load({Width, Height, smallIbl(), platform::screenFramebuffer()}, (folder / "cache" / "demo").string(), warning, error)) << error;
    show.drawFrame(Scene::Lattice, 190000, 190000);
    const std::vector<uint8_t> expected = presentedRgb();
    show.drawFrame(Scene::Lattice, 190000 + ClockLead, 190000 + ClockLead);
    const std::vector<uint8_t> demoLed = presentedRgb();
    show.release();
    ASSERT_NE(expected, demoLed) << "the two times must differ for the still to tell them apart";

    const fs::path first = folder / "out" / "first.png", second = folder / "out" / "second.png";
    for (const fs::path& path : {first, second}) {
        const CaptureRun run = runCapture({"--small-ibl", "--size", Size, "--still", "190b", "--output", path.string()});
        ASSERT_EQ(run.status, 0) << run.stderrText;
    }
    EXPECT_EQ(fileBytes(first), fileBytes(second));
    int32_t width = 0, height = 0;
    std::vector<uint8_t> captured;
    ASSERT_TRUE(readPng(first.string(), width, height, captured, error)) << error;
    EXPECT_EQ(width, Width);
    EXPECT_EQ(height, Height);
    EXPECT_TRUE(captured == expected) << "the still differs from the show at its time";
}

TEST_F(CaptureGl, AShortVideoHasItsFramesItsDurationAndPictureAndSound) {
    // 0.2 s at 25 frames per second from 40 s: five frames.
    const fs::path video = folder / "out" / "short.mp4";
    const CaptureRun run = runCapture({"--small-ibl", "--size", Size, "--from", "40s", "--to", "40.2s", "--fps", "25",
                                "--output", video.string()});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(written(), std::vector<fs::path>{video}) << "no partial file or audio is left behind";

    const fs::path report = folder / "probe.txt";
    const std::string command = "ffprobe -v error -count_frames -show_entries stream=codec_type,nb_read_frames "
                                "-show_entries format=duration -of compact=nokey=0 '" +
                                video.string() + "' > '" + report.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("codec_type=video"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("nb_read_frames=5"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("codec_type=audio"), std::string::npos) << lines[1];
    const double duration = std::atof(lines[2].substr(lines[2].find("duration=") + 9).c_str());
    EXPECT_NEAR(duration, 0.2, 0.03) << lines[2];
}

// What a shell command prints on stdout; empty when it fails.
std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    return pclose(pipe) == 0 ? text : std::string();
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The frames' hashes as ffmpeg's framemd5 gives them for 8-bit RGB, without the header: one line
// per frame with its time stamps and hash.
std::string rgbFrameHashes(const std::string& input) {
    const std::string text = commandOutput("ffmpeg -v error " + input + " -map 0:v -pix_fmt rgb24 -f framemd5 -");
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') lines += line + "\n";
    }
    return lines;
}

// The hashes alone, one per frame: what two files agree on whatever their time bases.
std::vector<std::string> hashesOnly(const std::string& framemd5) {
    std::vector<std::string> hashes;
    std::istringstream in(framemd5);
    for (std::string line; std::getline(in, line);) hashes.push_back(line.substr(line.rfind(' ') + 1));
    return hashes;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::vector<unsigned char> bytes = fileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Colour error of a decoded picture against the drawn one, on the means of 16x16 blocks: colour is
// what a block shows, while single pixels of the show's grain and scanlines are what H.264 at
// CRF 18 smooths away at any matrix. The saturated blocks are sorted by hue into mint, orange and
// magenta.
struct ColourError {
    double mean = 0.0;                 // over all blocks, levels of 255 (mean of R, G and B)
    std::map<std::string, std::pair<int, double>> patches;  // hue → blocks and their mean error
};

ColourError colourError(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& decoded, int32_t width,
                        int32_t height) {
    constexpr int32_t B = 16;
    ColourError result;
    int blocks = 0;
    for (int32_t by = 0; by + B <= height; by += B) {
        for (int32_t bx = 0; bx + B <= width; bx += B) {
            double a[3] = {}, b[3] = {};
            for (int32_t y = by; y < by + B; ++y) {
                for (int32_t x = bx; x < bx + B; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        a[c] += drawn[size_t(3 * (y * width + x) + c)];
                        b[c] += decoded[size_t(3 * (y * width + x) + c)];
                    }
                }
            }
            double error = 0.0;
            for (int c = 0; c < 3; ++c) error += std::abs(a[c] - b[c]) / (B * B) / 3.0;
            result.mean += error;
            ++blocks;
            // Hue and saturation of the drawn block's mean.
            const double r = a[0] / (B * B), g = a[1] / (B * B), bl = a[2] / (B * B);
            const double hi = std::max({r, g, bl}), lo = std::min({r, g, bl});
            if (hi < 0.3 * 255 || hi - lo < 0.4 * hi) continue;
            double hue = hi == r ? 60.0 * (g - bl) / (hi - lo) : hi == g ? 120.0 + 60.0 * (bl - r) / (hi - lo)
                                                                        : 240.0 + 60.0 * (r - g) / (hi - lo);
            if (hue < 0) hue += 360.0;
            const char* name = hue >= 130 && hue <= 180   ? "mint"
                               : hue >= 10 && hue <= 50   ? "orange"
                               : hue >= 280 && hue <= 335 ? "magenta"
                                                          : nullptr;
            if (name == nullptr) continue;
            auto& [count, sum] = result.patches[name];
            ++count;
            sum += error;
        }
    }
    result.mean /= blocks;
    for (auto& [name, patch] : result.patches) patch.second /= patch.first;
    return result;
}

// A colour chart of 16x16 blocks, rows from the top: a grey ramp, then hues 22.5° apart across
// the columns at falling value and saturation. Saturated colours are where a matrix mismatch
// shows most; the blocks are what colourError averages over.
std::vector<uint8_t> colourChart(int32_t width, int32_t height) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t column = x / 16, row = y / 16;
            const double grey = column / 15.0;
            const double value = 1.0 - 0.09 * (row - 1), saturation = row % 2 == 1 ? 1.0 : 0.6;
            const double h = column * 22.5 / 60.0;
            double c[3];
            for (int k = 0; k < 3; ++k) {
                // HSV to RGB: each channel's distance round the hue circle from its own centre.
                const double d = std::fmod(h + (k == 0 ? 0.0 : k == 1 ? 4.0 : 2.0), 6.0);
                const double f = std::clamp(std::min(d, 4.0 - d), 0.0, 1.0);
                c[k] = row == 0 ? grey : value * (1.0 - saturation * f);
            }
            for (int k = 0; k < 3; ++k) rgb[size_t(3 * (y * width + x) + k)] = uint8_t(std::lround(255.0 * c[k]));
        }
    }
    return rgb;
}

TEST_F(CaptureFolder, AnMp4IsTaggedBt709AndDecodesToTheColoursOfAColourChart) {
    const std::vector<uint8_t> chart = colourChart(Width, Height);
    std::vector<uint8_t> rgba;  // rows bottom-up, as the capture sends them
    for (int32_t y = Height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < Width; ++x) {
            const uint8_t* p = &chart[size_t(3 * (y * Width + x))];
            rgba.insert(rgba.end(), {p[0], p[1], p[2], 255});
        }
    }
    std::string ffmpeg = commandOutput("command -v ffmpeg");
    ffmpeg = ffmpeg.substr(0, ffmpeg.find('\n'));
    ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg is not on the PATH";
    const std::vector<int16_t> silence(2 * 4410, 0);
    const fs::path video = folder / "out" / "chart.mp4";
    VideoRequest request;
    request.ffmpeg = ffmpeg;
    request.output = video.string();
    request.width = Width;
    request.height = Height;
    request.fps = 10;
    request.music = MusicSpan{silence.data(), 2, 44100, 4410, 0, 4410};
    VideoFile file;
    std::string error;
    ASSERT_TRUE(openVideo(file, request, error)) << error;
    ASSERT_TRUE(writeVideoFrame(file, rgba, error)) << error;
    ASSERT_TRUE(finishVideo(file, true, error)) << error;

    EXPECT_EQ(commandOutput("ffprobe -v error -select_streams v -show_entries "
                            "stream=pix_fmt,color_space,color_primaries,color_transfer,color_range "
                            "-of default=noprint_wrappers=1 " + quoted(video)),
              "pix_fmt=yuv420p\ncolor_range=tv\ncolor_space=bt709\ncolor_transfer=bt709\ncolor_primaries=bt709\n");
    // Decoded as a player decodes an HD stream, whether tagged or not: BT.709 at limited range.
    const fs::path decoded = folder / "decoded.rgb";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + quoted(video) +
                           " -frames:v 1 -vf scale=in_color_matrix=bt709:in_range=tv:flags=accurate_rnd+full_chroma_int"
                           " -pix_fmt rgb24 -f rawvideo " + quoted(decoded)).c_str()),
              0);
    const std::vector<uint8_t> played = readBytes(decoded);
    ASSERT_EQ(played.size(), chart.size());
    const ColourError colour = colourError(chart, played, Width, Height);
    std::printf("mean colour error %.2f levels", colour.mean);
    for (const auto& [hue, patch] : colour.patches) std::printf("; %s %.2f over %d blocks", hue.c_str(), patch.second, patch.first);
    std::printf("\n");
    ASSERT_EQ(colour.patches.size(), 3u) << "the chart holds mint, orange and magenta blocks";
    EXPECT_LE(colour.mean, 2.0);
    for (const auto& [hue, patch] : colour.patches) EXPECT_LE(patch.second, 2.5) << hue << " shifts on playback";
}

TEST_F(CaptureGl, TheMasterDecodesToThePngFramesAndTheMusicAtEveryScale) {
    // Three frames at 60 per second from beat 90, drawn at 256x144 and written as 1x1 and 2x2 blocks.
    const std::vector<std::string> range = {"--small-ibl", "--size", Size, "--from", "90b", "--to", "90.1b"};
    std::vector<uint8_t> unscaled;
    for (const char* scale : {"1", "2"}) {
        SCOPED_TRACE(std::string("--scale ") + scale);
        const fs::path frames = folder / "out" / "frames", master = folder / "out" / "master.mkv";
        std::vector<std::string> arguments = range;
        arguments.insert(arguments.end(), {"--scale", scale, "--output"});
        for (const fs::path& output : {frames, master}) {
            arguments.push_back(output.string());
            const CaptureRun run = runCapture(arguments);
            ASSERT_EQ(run.status, 0) << run.stderrText;
            arguments.pop_back();
        }
        const std::string pngs = rgbFrameHashes("-i " + quoted(frames / "frame_%06d.png"));
        EXPECT_EQ(std::count(pngs.begin(), pngs.end(), '\n'), 3);
        EXPECT_EQ(hashesOnly(rgbFrameHashes("-i " + quoted(master))), hashesOnly(pngs)) << "the master is not lossless";
        EXPECT_EQ(commandOutput("ffprobe -v error -select_streams v -show_entries "
                                "stream=color_space,color_primaries,color_transfer,color_range "
                                "-of default=noprint_wrappers=1 " + quoted(master)),
                  "color_range=pc\ncolor_space=gbr\ncolor_transfer=iec61966-2-1\ncolor_primaries=bt709\n")
            << "the master's colours are tagged as the sRGB they are";

        int32_t width = 0, height = 0;
        std::vector<uint8_t> rgb;
        std::string error;
        ASSERT_TRUE(readPng((frames / "frame_000002.png").string(), width, height, rgb, error)) << error;
        const int32_t n = std::atoi(scale);
        ASSERT_EQ(width, Width * n);
        ASSERT_EQ(height, Height * n);
        if (n == 1) unscaled = rgb;
        bool blocks = true;
        for (int32_t y = 0; y < height && blocks; ++y) {
            for (int32_t x = 0; x < width && blocks; ++x) {
                for (int c = 0; c < 3; ++c) {
                    blocks = blocks && rgb[size_t(3 * (y * width + x) + c)] == unscaled[size_t(3 * ((y / n) * Width + x / n) + c)];
                }
            }
        }
        EXPECT_TRUE(blocks) << "a pixel of the scaled picture is not its drawn pixel";

        // The music: FLAC holding the very samples the demo plays over the range.
        EXPECT_EQ(commandOutput("ffprobe -v error -select_streams a -show_entries stream=codec_name "
                                "-of default=noprint_wrappers=1 " + quoted(master)),
                  "codec_name=flac\n");
        const fs::path samples = folder / "samples.raw";
        ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + quoted(master) + " -map 0:a -f s16le " + quoted(samples)).c_str()), 0);
        const std::vector<uint8_t> heard = readBytes(samples);
        audio::Music music;
        ASSERT_TRUE(audio::decodeMusic(content::music.data, content::music.size, music, error)) << error;
        const double from = audio::secondsOfBeats(90);
        const int64_t first = std::llround(from * music.sampleRate);
        const size_t bytes = size_t(std::llround((from + 3.0 / 60) * music.sampleRate) - first) * music.channelCount * 2;
        const auto* played = reinterpret_cast<const uint8_t*>(music.pcm + first * music.channelCount);
        EXPECT_TRUE(heard.size() == bytes && std::equal(heard.begin(), heard.end(), played)) << heard.size() << " bytes";
        audio::releaseMusic(music);
        fs::remove_all(frames);
        fs::remove(master);
        fs::remove(samples);
    }
}

// The files in the making (files/new_file.h) in `folder`.
int filesInTheMaking(const fs::path& folder) {
    std::error_code ignored;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) count += files::isTemporaryName(entry.path().filename().string());
    return count;
}

// Whether a process has a child (capture's ffmpeg), read from /proc.
bool hasChild(pid_t parent) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text)) continue;
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long ppid = 0;
        if (fields >> state >> ppid && ppid == parent) return true;
    }
    return false;
}

// Waits until the capture has started ffmpeg: its video in the making (and, but for a shard, the
// music beside it) is in the output's folder, and ffmpeg runs.
void waitForTheVideoInTheMaking(const fs::path& video, pid_t capture) {
    const int files = video.extension() == ".mkv" && video.filename().string().rfind("shard-", 0) == 0 ? 1 : 2;
    for (int i = 0; i < 600 && (filesInTheMaking(video.parent_path()) < files || !hasChild(capture)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A join takes only a complete set of shards of its own range and options, and says which one
// is wrong; it writes nothing then.
TEST_F(CaptureGl, AJoinRefusesAMissingOrForeignShardNamingIt) {
    const fs::path shards = folder / "out" / "shards", joined = folder / "out" / "joined.mkv";
    const std::vector<std::string> range = {"--small-ibl", "--size", Size, "--from", "90b", "--to", "90.1b"};
    for (const char* shard : {"1/2", "2/2"}) {
        std::vector<std::string> arguments = range;
        arguments.insert(arguments.end(), {"--shard", shard, "--output", shards.string()});
        const CaptureRun run = runCapture(arguments);
        ASSERT_EQ(run.status, 0) << run.stderrText;
    }
    const fs::path first = shards / "shard-1-of-2.mkv", second = shards / "shard-2-of-2.mkv";
    const auto join = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--join", shards.string(), "--output", joined.string()});
        return runCapture(arguments);
    };
    // Links where the join once wrote its own files: nothing it makes for itself follows one.
    const fs::path links[] = {folder / "out" / "joined.mkv.wav", folder / "out" / "joined.mkv.ffconcat"};
    for (const fs::path& link : links) fs::create_symlink("/dev/null", link);
    const CaptureRun whole = join(range);
    ASSERT_EQ(whole.status, 0) << whole.stderrText;
    for (const fs::path& link : links) {
        EXPECT_TRUE(fs::is_symlink(link));
        fs::remove(link);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(hashesOnly(rgbFrameHashes("-i " + quoted(joined))).size(), 3u);
    EXPECT_EQ(commandOutput("ffprobe -v error -select_streams v -show_entries stream=color_primaries,color_transfer "
                            "-of default=noprint_wrappers=1 " + quoted(joined)),
              "color_transfer=iec61966-2-1\ncolor_primaries=bt709\n")
        << "the joined master keeps the shards' colour tags";
    fs::remove(joined);

    // The same join typed in a terminal: its helpers must not stop on the terminal and hang it.
    if (std::system("command -v script >/dev/null") == 0) {
        std::string line = CAPTURE_PROGRAM;  // the test's paths hold no spaces or quotes
        for (const std::string& a : range) line += " " + a;
        line += " --join " + shards.string() + " --output " + joined.string();
        const int status = std::system(("timeout 120 script -qec " + quoted(fs::path(line)) + " /dev/null </dev/null >/dev/null 2>&1").c_str());
        EXPECT_EQ(status, 0) << "the join in a terminal failed or hung (timeout gives 124)";
        EXPECT_EQ(hashesOnly(rgbFrameHashes("-i " + quoted(joined))).size(), 3u);
        fs::remove(joined);
    }

    struct Case {
        const char* name;
        std::function<void()> damage;   // done to the shards before the join
        std::vector<std::string> range; // the join's own options
        std::string says;
        fs::path output = {};           // the join's, when not `joined`
    };
    const std::vector<uint8_t> secondBytes = readBytes(second);
    // Shard 2 with its tag saying another build drew it.
    const auto otherBuild = [&] {
        const std::string tag = commandOutput("ffprobe -v error -show_entries format_tags=DEMO_SHARD -of default=nokey=1:noprint_wrappers=1 " +
                                              quoted(second));
        const std::string foreign = tag.substr(0, tag.rfind("; program ")) + "; program 0123456789abcdef";
        const fs::path copy = shards / "copy.mkv.part";
        ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -i " + quoted(second) + " -c copy -metadata " +
                               quoted(fs::path("DEMO_SHARD=" + foreign)) + " -f matroska " + quoted(copy)).c_str()), 0);
        fs::rename(copy, second);
    };
    const std::vector<std::string> otherRange = {"--small-ibl", "--size", Size, "--from", "90b", "--to", "90.12b"};
    const Case cases[] = {
        {"a shard re-muxed to H.264 by ffmpeg, its tag and frame count kept",
         [&] {
             const fs::path copy = shards / "copy.mkv.part";
             ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y -i " + quoted(second) + " -f matroska " + quoted(copy)).c_str()), 0);
             fs::rename(copy, second);
         },
         range, second.string() + " is not as capture draws a shard: its video is h264, not ffv1"},
        {"shard 1 copied over shard 2", [&] { fs::copy_file(first, second, fs::copy_options::overwrite_existing); }, range,
         second.string() + " holds frames 0 to 1 of 3, not those of shard 2 of 2 (frames 1 to 3 of 3)"},
        {"a shard missing", [&] { fs::remove(second); }, range, second.string() + " is missing; draw it with capture --shard 2/2 and join again"},
        {"a join of another range", [] {}, otherRange, first.string() + " was drawn with other options"},
        {"a shard of another split beside them", [&] { std::ofstream(shards / "shard-1-of-3.mkv") << "old"; }, range,
         "holds shards of different splits (of 2 and of 3)"},
        {"a damaged shard", [&] { std::ofstream(second) << "not a video"; }, range, second.string() + " is not a video ffprobe can read"},
        {"a shard cut short", [&] { fs::resize_file(second, secondBytes.size() / 2); }, range, second.string() + " holds"},
        {"16 bytes overwritten in a shard",
         [&] {
             std::fstream f(second, std::ios::binary | std::ios::in | std::ios::out);
             f.seekp(std::streamoff(secondBytes.size() / 2));
             f.write("0123456789abcdef", 16);
         },
         range, second.string() + " is damaged (" },
        {"a FIFO in place of a shard", [&] { fs::remove(second); ASSERT_EQ(mkfifo(second.c_str(), 0600), 0); }, range,
         second.string() + " is a FIFO, not a video"},
        {"a folder in place of a shard", [&] { fs::remove(second); fs::create_directory(second); }, range,
         second.string() + " is a folder, not a video"},
        {"a shard drawn by another build", otherBuild, range,
         second.string() + " was drawn by another build of the show (program 0123456789abcdef) than " + first.string()},
        {"the output is one of the shards", [] {}, range, "is " + second.string() + ", one of the shards this join reads", second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        std::vector<std::string> arguments = c.range;
        arguments.insert(arguments.end(), {"--join", shards.string(), "--output", (c.output.empty() ? joined : c.output).string()});
        const CaptureRun run = runCapture(arguments);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
        EXPECT_FALSE(fs::exists(joined));
        // The shards as drawn again for the next case.
        fs::remove(shards / "shard-1-of-3.mkv");
        fs::remove_all(second);
        std::ofstream(second, std::ios::binary).write(reinterpret_cast<const char*>(secondBytes.data()), std::streamsize(secondBytes.size()));
    }
    std::vector<fs::path> left = written();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{shards, first, second})) << "no file of a join is left beside its output";

    // A closed terminal while ffmpeg joins (here an ffmpeg that never ends its join): the helper is
    // ended at once, the sentence says so and nothing of the join is left.
    std::string ffmpeg = commandOutput("command -v ffmpeg");
    ffmpeg = ffmpeg.substr(0, ffmpeg.find('\n'));
    const fs::path slow = folder / "slow";
    fs::create_directories(slow);
    std::ofstream(slow / "ffmpeg") << "#!/bin/sh\ncase \"$*\" in *concat*) exec sleep 600 ;; esac\nexec " << ffmpeg << " \"$@\"\n";
    fs::permissions(slow / "ffmpeg", fs::perms::owner_all);
    const std::string path = slow.string() + ":" + std::getenv("PATH");
    std::vector<std::string> arguments = range;
    arguments.insert(arguments.end(), {"--join", shards.string(), "--output", joined.string()});
    const auto started = std::chrono::steady_clock::now();
    const CaptureRun stopped = runCapture(arguments, path.c_str(), [&](pid_t capture) {
        for (int i = 0; i < 600 && (filesInTheMaking(folder / "out") < 3 || !hasChild(capture)); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(capture, SIGHUP);
    });
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the helper was not ended";
    EXPECT_EQ(stopped.status, 130) << stopped.stderrText;
    EXPECT_EQ(stopped.stderrText, "capture: stopped while joining; nothing was written\n");
    left = written();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{shards, first, second})) << "no file of a stopped join is left";
}

// The video frames ffprobe counts in a file; -1 when it does not play.
int videoFrames(const fs::path& video, const fs::path& scratch) {
    const fs::path report = scratch / "frames.txt";
    const std::string command = "ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames "
                                "-of default=nokey=1:noprint_wrappers=1 '" + video.string() + "' > '" + report.string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream in(report);
    int frames = -1;
    in >> frames;
    fs::remove(report);
    return frames;
}

TEST_F(CaptureGl, CtrlCDuringAVideoLeavesAFileThatPlaysOrNone) {
    // 40 seconds at 25 frames per second, far more than are drawn in the second after ffmpeg
    // started, when the run is stopped.
    const fs::path video = folder / "out" / "stopped.mp4";
    const CaptureRun run = runCapture(
        {"--small-ibl", "--size", Size, "--from", "40s", "--to", "80s", "--fps", "25", "--output", video.string()},
        nullptr, [&](pid_t capture) {
            waitForTheVideoInTheMaking(video, capture);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            kill(capture, SIGINT);
        });
    EXPECT_EQ(run.status, 130) << run.stderrText;
    EXPECT_NE(run.stderrText.find("capture: stopped "), std::string::npos) << run.stderrText;
    EXPECT_TRUE(written().empty() || written() == std::vector<fs::path>{video}) << "no partial file or audio is left";
    if (!fs::exists(video)) return;  // stopped before the first frame: nothing kept
    const int frames = videoFrames(video, folder);
    EXPECT_GT(frames, 0) << "the kept video plays";
    EXPECT_LT(frames, 1000);
}

// A shard stopped short would leave a hole in the joined show: none is kept.
TEST_F(CaptureGl, CtrlCDuringAShardLeavesNoShard) {
    const fs::path shards = folder / "out" / "shards";
    const CaptureRun run = runCapture(
        {"--small-ibl", "--size", Size, "--from", "40s", "--to", "80s", "--shard", "1/2", "--output", shards.string()},
        nullptr, [&](pid_t capture) {
            waitForTheVideoInTheMaking(shards / "shard-1-of-2.mkv", capture);
            std::this_thread::sleep_for(std::chrono::seconds(1));
            kill(capture, SIGINT);
        });
    EXPECT_EQ(run.status, 130) << run.stderrText;
    EXPECT_NE(run.stderrText.find("a shard is kept only whole, so nothing was written"), std::string::npos)
        << run.stderrText;
    EXPECT_TRUE(written().empty()) << "neither a part of the shard nor the folder made for it is left";
}

// Stopped mid-range, a folder keeps the frames the message counts, from the first on with none
// missing, each whole, and nothing in the making beside them: what was drawn is written first.
TEST_F(CaptureGl, CtrlCDuringAFolderKeepsTheFramesItCountsFromTheFirstOn) {
    const fs::path frames = folder / "out" / "frames";
    const CaptureRun run = runCapture(
        {"--small-ibl", "--size", Size, "--from", "40s", "--to", "80s", "--fps", "25", "--output", frames.string()},
        nullptr, [&](pid_t capture) {
            for (int i = 0; i < 600 && !fs::exists(frames / "frame_000001.png"); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            kill(capture, SIGINT);
        });
    EXPECT_EQ(run.status, 130) << run.stderrText;
    std::vector<fs::path> files;
    for (const fs::path& path : written()) {
        if (path != frames) files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 2u);
    EXPECT_NE(run.stderrText.find("capture: stopped after " + std::to_string(files.size()) +
                                  " of 1000 frames; the frames written are kept"),
              std::string::npos)
        << run.stderrText;
    for (size_t i = 0; i < files.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06zu.png", i);
        EXPECT_EQ(files[i], frames / name);
        int32_t width = 0, height = 0;
        std::vector<uint8_t> rgb;
        std::string error;
        EXPECT_TRUE(readPng(files[i].string(), width, height, rgb, error)) << files[i] << ": " << error;
    }
}

// Every kind of output is made under the name given, whole, with nothing beside it.
TEST_F(CaptureGl, EachOutputIsWrittenWholeUnderTheNameGiven) {
    const fs::path out = folder / "out";
    const std::vector<std::string> twoFrames = {"--small-ibl", "--size", Size, "--from", "40s", "--to", "40.08s", "--fps", "25"};
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // after twoFrames, or alone for a still
        std::vector<fs::path> files;         // what the output folder then holds
        int frames;                          // of the video among them, if any
    };
    std::ofstream(out / "still.png") << "an older still";
    fs::permissions(out / "still.png", fs::perms::owner_read | fs::perms::owner_write);  // a private picture stays private
    const std::string longest = std::string(251, 'n') + ".mp4";  // 255 bytes, the most a name may have
    const Case cases[] = {
        {"a still replaces an older one",  // the older one is made just below
         {"--small-ibl", "--size", Size, "--still", "40s", "--output", (out / "still.png").string()},
         {out / "still.png"},
         0},
        {"an extension in capitals is a video", {"--output", (out / "A.MP4").string()}, {out / "A.MP4"}, 2},
        {"a name of 255 bytes", {"--output", (out / longest).string()}, {out / longest}, 2},
        {"and a master", {"--output", (out / "B.MKV").string()}, {out / "B.MKV"}, 2},
        {"a folder named with a slash is made",
         {"--output", (out / "frames").string() + "/"},
         {out / "frames", out / "frames" / "frame_000000.png", out / "frames" / "frame_000001.png"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        if (c.arguments[0] == "--output") arguments.insert(arguments.begin(), twoFrames.begin(), twoFrames.end());
        const CaptureRun run = runCapture(arguments);
        EXPECT_EQ(run.status, 0) << run.stderrText;
        std::vector<fs::path> files = written();
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, c.files);
        for (const fs::path& file : c.files) {
            if (file.extension() == ".MP4" || file.extension() == ".MKV") {
                EXPECT_EQ(videoFrames(file, folder), c.frames);
            }
            if (file.extension() == ".png") {
                if (file == out / "still.png") {
                    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
                }
                int32_t width = 0, height = 0;
                std::vector<uint8_t> rgb;
                std::string error;
                EXPECT_TRUE(readPng(file.string(), width, height, rgb, error)) << file << ": " << error;
            }
        }
        for (const fs::path& file : c.files) fs::remove_all(file);
    }
}

// What a killed capture left is removed by the next capture writing there, and nothing else: the
// user's files that look alike stay byte for byte, and so does a live writer's file. A frames folder
// is one capture's: one holding frames or locked by a running capture is refused, never mixed, and
// whatever sits at the lock's name is named in a sentence, never waited on.
TEST_F(CaptureGl, LeftoversOfAKilledCaptureGoAndAFramesFolderIsNeverShared) {
    const fs::path out = folder / "out";
    const std::vector<std::string> twoFrames = {"--small-ibl", "--size", Size, "--from", "40s", "--to", "40.08s", "--fps", "25"};
    const auto capture = [&](const fs::path& output) {
        std::vector<std::string> arguments = twoFrames;
        arguments.insert(arguments.end(), {"--output", output.string()});
        return runCapture(arguments);
    };
    const std::string users[] = {"v.mkv.tmp999999-notes.txt", "v.mkv.tmp4000-final-version.mp4", "v.mkv.bak.tmp123-x",
                                 "v.mkv copy.tmp55-1", "v.mkv.tmp0-zero", ".writing-notes"};
    for (const std::string& name : users) std::ofstream(out / name) << name;
    std::ofstream(out / ".writing-Killed01") << "a killed capture's";
    files::NewFile live;  // a running writer's, this process's
    std::string reason;
    ASSERT_TRUE(files::openScratchFile(out, live, reason)) << reason;
    CaptureRun run = capture(out / "v.mkv");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_NE(run.stderrText.find("removed 1 file that a stopped capture left beside"), std::string::npos) << run.stderrText;
    EXPECT_FALSE(fs::exists(out / ".writing-Killed01"));
    EXPECT_TRUE(fs::exists(live.temporary)) << "a running writer's file stays";
    for (const std::string& name : users) {
        std::ifstream in(out / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), name) << "the user's own file";
    }
    files::discardNewFile(live);

    const fs::path frames = out / "frames", lock = frames / ".capture.lock";
    fs::create_directory(frames);
    struct LockCase {
        const char* name;
        std::function<void()> make;  // what is at the lock's name
        std::string says;            // empty: the capture goes on
    };
    int held = -1;
    const LockCase locks[] = {
        {"a running capture's lock",
         [&] {
             held = open(lock.c_str(), O_RDWR | O_CREAT, 0644);
             ASSERT_EQ(flock(held, LOCK_EX), 0);
         },
         "another capture is writing frames into " + frames.string() + "; wait for it to end"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }, lock.string() + " is a FIFO, not the folder's lock file; remove it"},
        {"a folder", [&] { fs::create_directory(lock); }, lock.string() + " is a folder, not the folder's lock file; remove it"},
        {"a link", [&] { fs::create_symlink("/dev/null", lock); }, lock.string() + " is a symbolic link, not the folder's lock file"},
        {"a lock file naming a live process, as an older capture left it", [&] { std::ofstream(lock) << "1\n"; }, ""},
    };
    for (const LockCase& c : locks) {
        SCOPED_TRACE(c.name);
        c.make();
        run = capture(frames);
        if (held >= 0) close(held);
        held = -1;
        if (c.says.empty()) {
            ASSERT_EQ(run.status, 0) << run.stderrText;
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        EXPECT_EQ(framesIn(frames), 0);
        fs::remove_all(lock);
    }
    EXPECT_TRUE(fs::exists(frames / "frame_000001.png"));
    EXPECT_FALSE(fs::exists(lock)) << "the lock goes with the capture";
    run = capture(frames);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.stderrText.find("already holds 2 frames of another capture"), std::string::npos) << run.stderrText;
    FramesFolderLock direct;
    std::string error;
    EXPECT_FALSE(lockFramesFolder(frames, direct, error)) << "frames written since the options were read are seen under the lock";
    EXPECT_EQ(error, holdsFramesText(frames.string(), 2));
}

// Two captures onto one name at once each write a file of their own; the one that finishes
// last gives the name its video, whole.
TEST_F(CaptureGl, TwoCapturesOntoOneVideoAtOnceLeaveAWholeVideo) {
    const fs::path video = folder / "out" / "same.mp4";
    const std::vector<std::string> arguments = {"--small-ibl", "--size", Size, "--from", "40s", "--to", "41s",
                                                "--fps", "25", "--output", video.string()};
    CaptureRun second;
    const CaptureRun first = runCapture(arguments, nullptr, [&](pid_t capture) {
        waitForTheVideoInTheMaking(video, capture);
        second = runCapture(arguments);
    });
    EXPECT_EQ(first.status, 0) << first.stderrText;
    EXPECT_EQ(second.status, 0) << second.stderrText;
    EXPECT_EQ(written(), std::vector<fs::path>{video}) << "no file in the making is left";
    EXPECT_EQ(videoFrames(video, folder), 25);
}

// Whether a process has a handler for SIGINT, read from /proc.
bool catchesInterrupts(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGINT - 1)) & 1u;
    }
    return false;
}

// Each interrupt where a user meets it: stopped before a frame, a capture writes nothing and leaves
// the file it was to replace as it was; stopped mid-range over a finished video, it keeps that
// video byte for byte and its own frames beside it under a name the sentence gives; stopped while
// ffmpeg takes no frames, it still ends; a second interrupt ends it at once, leaving nothing
// half-written behind. SIGHUP (a closed terminal) is taken as SIGTERM is.
TEST_F(CaptureGl, InterruptsLeaveTheOutputAsItWasOrWhole) {
    const fs::path video = folder / "out" / "show.mp4", kept = folder / "out" / "show.stopped.mp4";
    const std::vector<std::string> arguments = {"--small-ibl", "--size", Size, "--from", "40s", "--to", "80s",
                                                "--fps", "25", "--output", video.string()};
    // The lighting maps in the cache first, so the stop below lands in loading, not in drawing them.
    ASSERT_EQ(runCapture({"--small-ibl", "--size", Size, "--still", "40s", "--output", (folder / "warm.png").string()}).status, 0);
    // An ffmpeg that never reads a frame.
    const fs::path stuck = folder / "stuck";
    fs::create_directories(stuck);
    std::ofstream(stuck / "ffmpeg") << "#!/bin/sh\nexec sleep 600\n";
    fs::permissions(stuck / "ffmpeg", fs::perms::owner_all);
    const std::string older = "an older video";
    const std::string path = stuck.string() + ":" + std::getenv("PATH");
    const auto afterLoading = [](pid_t capture) {
        for (int i = 0; i < 3000 && !catchesInterrupts(capture); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    struct Case {
        const char* name;
        std::function<void(pid_t)> stop;
        const char* path;                  // the run's PATH, when not the test's
        int status;                        // the exit status, or -1 when a signal ends it
        std::string says;                  // all of stderr, or its start when `whole` is false
        bool whole;
        std::vector<fs::path> left;        // what the output folder holds then
    };
    const Case cases[] = {
        {"stopped while loading", [&](pid_t capture) { afterLoading(capture); kill(capture, SIGINT); }, nullptr, 130,
         "capture: stopped before the first frame; nothing was written, and " + video.string() + " is left as it was\n", true,
         {video}},
        {"a closed terminal mid-range over a finished video",
         [&](pid_t capture) {
             waitForTheVideoInTheMaking(video, capture);
             std::this_thread::sleep_for(std::chrono::seconds(1));
             kill(capture, SIGHUP);
         },
         nullptr, 130, "they are kept in " + kept.string() + ", which plays, and " + video.string() + " is left as it was\n", false,
         {video, kept}},
        {"stopped while ffmpeg takes no frames",
         [&](pid_t capture) {
             waitForTheVideoInTheMaking(video, capture);
             std::this_thread::sleep_for(std::chrono::seconds(2));  // the first frame fills the pipe
             kill(capture, SIGTERM);
         },
         path.c_str(), 130, "ffmpeg had stopped taking them, so it was ended and nothing was written\n", false, {video}},
        {"interrupted twice",
         [&](pid_t capture) {
             waitForTheVideoInTheMaking(video, capture);
             kill(capture, SIGINT);
             kill(capture, SIGTERM);
         },
         nullptr, -1, "", false, {video}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(video) << older;
        const auto started = std::chrono::steady_clock::now();
        const CaptureRun run = runCapture(arguments, c.path, c.stop);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
        if (c.status < 0) {
            EXPECT_NE(run.signal, 0) << "ended by the second interrupt, not finished: " << run.stderrText;
        } else {
            EXPECT_EQ(run.status, c.status) << run.stderrText;
        }
        if (c.whole) {
            EXPECT_EQ(run.stderrText, c.says);
        } else {
            EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        }
        std::vector<fs::path> left = written();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left) << "nothing in the making is left";
        std::ifstream in(video);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), older) << "the finished video stays as it was";
        if (fs::exists(kept)) {
            EXPECT_GT(videoFrames(kept, folder), 0) << "the stopped video plays";
        }
        fs::remove(kept);
    }
}

// --timings says where the lighting maps came from, and does not call them stored when the cache
// could not take them.
TEST_F(CaptureGl, TimingsSayWhenTheMapsCouldNotBeStored) {
    std::ofstream(folder / "a-file") << "not a folder";
    setenv("XDG_CACHE_HOME", (folder / "a-file").c_str(), 1);
    const CaptureRun run = runCapture(
        {"--small-ibl", "--size", Size, "--still", "40s", "--timings", "--output", (folder / "out" / "still.png").string()});
    EXPECT_EQ(run.status, 0) << run.stderrText;
    EXPECT_NE(run.stderrText.find("capture: could not store the lighting maps"), std::string::npos) << run.stderrText;
    EXPECT_NE(run.stderrText.find("(lighting maps drawn, but not stored in the cache)"), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find("drawn and stored"), std::string::npos) << run.stderrText;
}

std::vector<uint16_t> specularLevel1(const EnvironmentProbe& probe, int32_t size) {
    std::vector<uint16_t> texels(size_t(size * size * 3 * 6));
    glActiveTexture(GL_TEXTURE0 + CubeCreationUnit);
    glBindTexture(GL_TEXTURE_CUBE_MAP, probe.specular.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int32_t k = 0; k < 6; ++k) {
        glGetTexImage(CubeFaces[k].face, 1, GL_RGB, GL_HALF_FLOAT, texels.data() + size_t(k * size * size * 3));
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}

TEST_F(CaptureGl, TheCacheGivesBackTheDrawnMapsAndADamagedEntryIsDrawnAgainAndReplaced) {
    const IblSettings settings = smallIbl();
    const std::string cache = (folder / "cache" / "demo").string();
    Show show;  // its probes
    const std::array<EnvironmentProbe, SceneCount>& probes = showState(show).probes;
    std::string warning;

    // Loads, answers where the maps came from and what the Figure's probe holds.
    std::vector<uint16_t> texels;
    auto load = [&](const IblSettings& s) {
        std::string error;
        EXPECT_TRUE(show.relight(s, cache, warning, error)) << error;
        EXPECT_EQ(warning, "");
        EXPECT_EQ(probes[2].specular.texture, probes[0].specular.texture) << "the Lattice shares the Figure's maps";
        texels = specularLevel1(probes[0], s.specularSize / 2);
        return show.iblSource();
    };

    EXPECT_EQ(load(settings), IblSource::Drawn);
    const std::vector<uint16_t> drawn = texels;
    const fs::path entry = fs::path(cache) / ("ibl-" + iblCacheKey(probes.data(), SceneCount, settings) + ".bin");
    ASSERT_TRUE(fs::exists(entry));
    const std::vector<unsigned char> sound = fileBytes(entry);
    EXPECT_EQ(load(settings), IblSource::Cache);
    EXPECT_EQ(texels, drawn);

    struct Damage {
        const char* name;
        void (*apply)(const fs::path&, size_t size);
    };
    const Damage damages[] = {
        {"truncated", [](const fs::path& p, size_t size) { fs::resize_file(p, size - 100); }},
        {"one byte changed",
         [](const fs::path& p, size_t size) {
             std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
             f.seekg(std::streamoff(size / 2));
             const char byte = static_cast<char>(f.get() ^ 0xff);
             f.seekp(std::streamoff(size / 2));
             f.put(byte);
         }},
        {"empty", [](const fs::path& p, size_t) { fs::resize_file(p, 0); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply(entry, sound.size());
        EXPECT_EQ(load(settings), IblSource::Replaced);
        EXPECT_EQ(texels, drawn);
        EXPECT_EQ(fileBytes(entry), sound);
        EXPECT_EQ(load(settings), IblSource::Cache);
    }

    // Other sample counts are another entry; the first stays.
    IblSettings other = settings;
    other.prefilterSamples = 32;
    EXPECT_EQ(load(other), IblSource::Drawn);
    EXPECT_EQ(load(settings), IblSource::Cache);
    EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 2);
    show.release();
}

// The drawer fills buffers while the writer writes others: every frame must reach the writer
// whole and in the order handed, and a failed write ends the output right before its frame, with
// the drawer stopped within the buffers in flight.
TEST(FrameWriter, WritesEveryFrameWholeInOrderAndStopsAtTheFirstFailure) {
    constexpr int32_t Frames = 40;
    constexpr size_t Bytes = 1 << 16;
    for (const int32_t failAt : {-1, 0, 17}) {
        SCOPED_TRACE(failAt);
        std::vector<int32_t> seen;
        bool whole = true;
        FrameWriter writer(2, Bytes, [&](int32_t frame, const std::vector<uint8_t>& pixels, std::string& error) {
            if (frame % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // now and then behind
            whole = whole && pixels.size() == Bytes &&
                    std::all_of(pixels.begin(), pixels.end(), [&](uint8_t p) { return p == uint8_t(frame); });
            seen.push_back(frame);
            if (frame != failAt) return true;
            error = "the disk is full";
            return false;
        });
        int32_t handed = 0;
        for (; handed < Frames; ++handed) {
            std::vector<uint8_t>* pixels = writer.take();
            if (pixels == nullptr) break;
            std::fill(pixels->begin(), pixels->end(), uint8_t(handed));
            writer.hand(pixels, handed);
        }
        std::string error;
        EXPECT_EQ(writer.finish(error), failAt < 0);
        std::vector<int32_t> expected(size_t(failAt < 0 ? Frames : failAt + 1));
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = int32_t(i);
        EXPECT_EQ(seen, expected);
        EXPECT_TRUE(whole) << "a buffer was filled again while it was being written";
        EXPECT_EQ(writer.written(), failAt < 0 ? Frames : failAt);
        EXPECT_EQ(error, failAt < 0 ? "" : "the disk is full");
        if (failAt >= 0) {
            EXPECT_LE(handed, failAt + 2);
        }
    }
}

// The cache folder follows the first of the user's variables that is set and not empty; a
// relative XDG_CACHE_HOME is ignored, as the XDG rules ask.
TEST(IblCacheFolder, FollowsTheFirstVariableSet) {
    struct Row {
        const char* xdg;
        const char* home;
        const char* localAppData;
        const char* folder;
    };
    const Row rows[] = {
        {"/x", "/h", "C:/l", "/x/demo"},
        {"", "/h", "C:/l", "/h/.cache/demo"},
        {"cache", "/h", "C:/l", "/h/.cache/demo"},
        {nullptr, nullptr, "C:/l", "C:/l/demo"},
        {nullptr, "", nullptr, ""},
    };
    const char* const names[] = {"XDG_CACHE_HOME", "HOME", "LOCALAPPDATA"};
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        wasSet[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    for (const Row& row : rows) {
        const char* const values[] = {row.xdg, row.home, row.localAppData};
        for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        EXPECT_EQ(iblCacheFolder("demo"), std::filesystem::path(row.folder).string()) << row.folder;
    }
    for (int i = 0; i < 3; ++i) wasSet[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
}

}  // namespace
