// The studio on the headless backend at a reduced size: seeking against playing, pause, and hot
// reload from a temporary copy of the source tree (edits, errors, GL objects).
#include "audio/clock.h"
#include "audio/playback.h"
#include "host/play_loop.h"
#include "gl/gl.h"
#include "platform/audio.h"
#include "platform/audio_transport.h"
#include "platform/headless.h"
#include "platform/headless_audio.h"
#include "platform/keys.h"
#include "platform/platform.h"
#include "render/show_parts.h"
#include "studio/recipes.h"
#include "studio/show_schedule.h"
#include "studio/studio.h"
#include "tests/gl_test_support.h"
#include "timeline/source_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The smallest bloom level keeps a pixel from 128 on; the headless screen has this size too
// (CMakeLists.txt).
constexpr int32_t Width = 256;
constexpr int32_t Height = 144;

// Binary mode keeps the bytes as they are, so writing the text back restores the file exactly. A
// file that cannot be opened reads as empty.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the whole text is on disk before the next frame or reload looks
// at the file.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Swaps the first occurrence only. If the text to replace has gone from the shader, the test fails
// here instead of going on with a file that was never edited.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The finished picture before the output pass: render target 25, read back as floats.
std::vector<float> finishedPicture(const Show& show) {
    const RenderTarget& target = showState(show).renderTargets[25];
    std::vector<float> texels(static_cast<size_t>(target.width * target.height * 4));
    glActiveTexture(GL_TEXTURE0 + 3);  // a unit the pipeline leaves to the images
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, target.textures[0]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texels;
}

// Live GL programs and shaders among the names a driver hands out first.
int32_t liveProgramsAndShaders() {
    // A deleted program that is still current lives on with its shaders until another is used.
    glUseProgram(0);
    using IsName = GLboolean (*)(GLuint);
    const auto isProgram = reinterpret_cast<IsName>(platform::getProcAddress("glIsProgram"));
    const auto isShader = reinterpret_cast<IsName>(platform::getProcAddress("glIsShader"));
    int32_t count = 0;
    // The number is only good for comparing two moments, as the reload test does: names from 4096
    // up are not looked at.
    for (GLuint name = 1; name < 4096; ++name) count += (isProgram(name) ? 1 : 0) + (isShader(name) ? 1 : 0);
    return count;
}

class Studio : public testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = fs::temp_directory_path() / ("studio_test_" + std::to_string(::getpid()));
        fs::remove_all(tree);
        fs::create_directories(tree / "content");
        fs::copy(fs::path(studio::BuiltSourceRoot) / "shaders", tree / "shaders", fs::copy_options::recursive);
        fs::copy(fs::path(studio::BuiltSourceRoot) / "content" / "timeline", tree / "content" / "timeline",
                 fs::copy_options::recursive);

        s = new studio::Studio;
        s->options.width = Width;
        s->options.height = Height;
        s->options.sourceRoot = tree.string();
        s->options.start = 33000;
        s->statusShown = false;  // its frame times would differ between two pictures compared
        s->ibl = quickIblSettings();
        // Silent music of the show's length: the virtual device only counts frames.
        s->music.sampleRate = 44100;
        s->music.channelCount = 2;
        s->music.frameCount = audio::frameAtClock(RequiredMusicBeats * 1000, s->music.sampleRate);  // what the show requires
        s->music.pcm = static_cast<int16_t*>(std::calloc(static_cast<size_t>(s->music.frameCount) * 2, sizeof(int16_t)));
        std::string error;
        ASSERT_TRUE(s->load(error)) << error;
        ASSERT_TRUE(s->workshop.error.empty()) << s->workshop.error;
    }
    static void TearDownTestSuite() {
        if (s) s->unload();
        delete s;
        s = nullptr;
        platform::headless::audio::followClock();
        fs::remove_all(tree);
    }
    void TearDown() override {
        if (s->paused()) s->togglePause();
        platform::headless::audio::followClock();
    }

    static inline fs::path tree;
    static inline studio::Studio* s = nullptr;
};

TEST_F(Studio, ComposesEveryProgramExactlyAsTheBuild) {
    ASSERT_EQ(s->workshop.programs.size(), static_cast<size_t>(PostPassCount + SceneCount + 1)) << "and the sky";
    // A second workshop rooted in the build's own tree composes each program from the files there,
    // using the loaded timeline. The text must match the embedded one character for character, so
    // a recipe that drifts from the build shows up here.
    studio::Workshop built;
    built.root = studio::BuiltSourceRoot;
    for (const studio::LiveProgram& program : s->workshop.programs) {
        std::string text;
        std::string why;
        ASSERT_TRUE(built.compose(program, s->workshop.timeline, text, why)) << why;
        EXPECT_EQ(text, program.recipe->embedded->text()) << program.name;
    }
}

// Compares the float pictures for exact equality, so anything a frame carries over from the frames
// before it would make the seek differ from playing.
TEST_F(Studio, SeekingShowsThePictureThatPlayingThereShows) {
    for (int32_t t : {34250, 190500}) {  // a Figure and a Lattice frame
        // Played to t: the device has heard up to t − lead.
        platform::headless::audio::setPosition(audio::frameAtClock(t - s->options.lead, s->music.sampleRate));
        // Exact equality is possible because frameAtClock and the way back from frames to
        // MilliBeats round to the same time.
        ASSERT_EQ(s->frameTime(), t);
        s->draw(s->frameTime());
        const std::vector<float> played = finishedPicture(s->show);
        platform::headless::audio::followClock();

        // Elsewhere, paused, then back by keys: one bar forward and a beat back, sixteen back.
        s->togglePause();
        // The start is chosen so that the keys end on t: for 34250 it is 15250, then a bar forward
        // gives 19250, a beat back 18250 and sixteen beats forward 34250.
        s->seekTo(t - 16000 - 4000 + 1000);
        // Draws the other place first, so that there is a different earlier frame whose traces
        // could show.
        s->draw(s->frameTime());
        platform::headless::pressKey(platform::Key::Right, true);
        platform::headless::pressKey(platform::Key::Left);
        platform::headless::pressKey(platform::Key::PageUp);
        // One frame takes up all three key presses and draws. The studio is paused, so time moves
        // by the keys alone.
        ASSERT_TRUE(s->frame());
        EXPECT_EQ(s->frameTime(), t);
        EXPECT_EQ(finishedPicture(s->show), played) << "frame time " << t;
        // Plays again for the next round, where the frame time has to follow the device position
        // set at its start.
        s->togglePause();
    }
}

TEST_F(Studio, TheFrameTimeRunsTheLeadAheadOfTheSoundAndTheStatusLineSaysBy) {
    const int32_t heard = 40000;
    // A fixed device position keeps the heard time still, so only the lead changes the frame time:
    // 40000 heard with a lead of 500 gives 40500.
    platform::headless::audio::setPosition(audio::frameAtClock(heard, s->music.sampleRate));
    for (int32_t lead : {studio::DemoLead, 0, 500}) {
        s->options.lead = lead;
        EXPECT_EQ(s->frameTime(), heard + lead);
        s->statusShown = true;
        const std::vector<studio::TextLine> lines = s->headsUpLines(s->frameTime(), 16);
        s->statusShown = false;
        ASSERT_FALSE(lines.empty());
        // The space after the number makes it match whole; without it a line saying "lead 5000"
        // would pass for 500.
        EXPECT_NE(lines[0].text.find("lead " + std::to_string(lead) + " "), std::string::npos) << lines[0].text;
    }
    // The studio is shared, so the lead goes back for the tests that follow.
    s->options.lead = studio::DemoLead;
}

TEST_F(Studio, PauseHoldsTheClockAndTheSoundWhereTheyAre) {
    s->seekTo(50000);
    // 30 ms is about 62 MilliBeats at 125 beats per minute, enough for the clock to move visibly
    // past 50000.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    s->togglePause();
    const int32_t held = s->frameTime();
    const uint32_t heard = platform::audio::position();
    EXPECT_GT(held, 50000);
    // Long enough for about 250 MilliBeats to pass if the clock or the device were still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(s->frameTime(), held);
    EXPECT_EQ(platform::audio::position(), heard);
    EXPECT_TRUE(platform::audio::paused());

    s->seekTo(60000);  // a seek while paused moves the held position
    EXPECT_EQ(s->frameTime(), 60000);
    s->togglePause();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // At least 250 MilliBeats are expected after 120 ms; asking for more than 100 leaves room for
    // coarse timing.
    EXPECT_GT(s->frameTime(), 60000 + 100) << "plays on from the held position";
}

TEST_F(Studio, AnEditedShaderIsUsedInTheFrameThatNoticesIt) {
    const fs::path output = tree / "shaders" / "post" / "output.frag";
    const std::string original = readText(output);
    // Replaces the read of the finished picture with a constant, so every pixel of the screen
    // turns red whatever the scene shows.
    const std::string red = replaced(original, "textureLod(color, tc, 0.).rgb", "vec3(1, 0, 0)");
    // Paused, so that all the frames below are of the same time and can be compared byte for byte.
    s->togglePause();
    ASSERT_TRUE(s->frame());
    const std::vector<uint8_t> before = platform::headless::lastFrame().rgba;

    writeText(output, red);
    ASSERT_TRUE(s->frame());
    const platform::headless::Frame& shown = platform::headless::lastFrame();
    // Full and zero intensity stay 255 and 0 through the sRGB curve, so exact values can be
    // expected.
    EXPECT_EQ(shown.rgba[0], 255);
    EXPECT_EQ(shown.rgba[1], 0);
    EXPECT_TRUE(s->workshop.error.empty()) << s->workshop.error;

    // Broken on line 6: the red version stays and the message names the file and line.
    writeText(output, replaced(red, "vec3(1, 0, 0)", "vec3(1, 0, 0) +"));
    // The frame still succeeds: a shader that does not compile is reported in workshop.error and
    // does not stop the drawing.
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(platform::headless::lastFrame().rgba[0], 255);
    EXPECT_NE(s->workshop.error.find("shaders/post/output.frag:6"), std::string::npos) << s->workshop.error;

    // A broken shared unit names the unit; the good save clears every error.
    const fs::path common = tree / "shaders" / "units" / "common.glsl";
    const std::string commonText = readText(common);
    // Put in front as a line of its own, so the message has to count lines within the unit and not
    // within the composed program text. The output shader is still broken at this point.
    writeText(common, "float broken(\n" + commonText);
    ASSERT_TRUE(s->frame());
    EXPECT_NE(s->workshop.error.find("shaders/units/common.glsl:1"), std::string::npos) << s->workshop.error;
    // Both files are mended before the one frame, which must then clear both errors.
    writeText(common, commonText);
    writeText(output, original);
    ASSERT_TRUE(s->frame());
    EXPECT_TRUE(s->workshop.error.empty()) << s->workshop.error;
    EXPECT_EQ(platform::headless::lastFrame().rgba, before) << "the picture is back";
}

TEST_F(Studio, ABrokenTimelineKeepsTheLastGoodOneAndNamesTheLine) {
    const fs::path file = s->workshop.timelinePath;
    const std::string original = readText(file);
    const int32_t lines = static_cast<int32_t>(std::count(original.begin(), original.end(), '\n'));
    const timeline::Timeline before = s->workshop.view;

    EXPECT_FALSE(s->reloadSources().timelineSwapped) << "nothing changed since the load";
    writeText(file, original + "param nowhere Float 67 = 0\n");  // the location of time
    const studio::ReloadResult broken = s->reloadSources();
    EXPECT_FALSE(broken.ok);
    EXPECT_FALSE(broken.timelineSwapped);
    EXPECT_NE(s->workshop.error.find("show.timeline:" + std::to_string(lines + 1) + ":"), std::string::npos)
        << s->workshop.error;
    EXPECT_EQ(s->workshop.view.values, before.values) << "the last good data stays in use";

    writeText(file, original);
    studio::ReloadResult good = s->reloadSources();
    EXPECT_TRUE(good.ok) << s->workshop.error;
    EXPECT_FALSE(good.timelineSwapped) << "the data in use is this text's already";
    writeText(file, original + "# touched\n");
    good = s->reloadSources();
    EXPECT_TRUE(good.ok && good.timelineSwapped) << s->workshop.error;
    writeText(file, original);
    EXPECT_TRUE(s->reloadSources().timelineSwapped);
}

// The first texel of a cube face, read back as floats.
std::vector<float> cubeFace(uint32_t texture, GLenum face) {
    // All texels of the face's level 0 are returned, row by row with four floats each; indices 0
    // to 3 are the first texel.
    glActiveTexture(GL_TEXTURE0 + 24);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    GLint width = 0;
    // The size depends on the lighting settings, so GL is asked for it. Cube faces are square, so
    // the width is enough.
    glGetTexLevelParameteriv(face, 0, GL_TEXTURE_WIDTH, &width);
    std::vector<float> texels(static_cast<size_t>(width * width * 4));
    glGetTexImage(face, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return texels;
}

TEST_F(Studio, AnEditedSkyRelightsTheScenesAndABrokenOneIsKeptAway) {
    const fs::path file = tree / "shaders" / "scenes" / "sky.frag";
    const std::string original = readText(file);
    const std::vector<float> before = cubeFace(showState(s->show).probes[0].radiance.texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X);

    writeText(file, replaced(original, "out_color = max(fogSphereLight(sky_d), 0);", "out_color = vec3(2, 0, 0);"));
    studio::ReloadResult result = s->reloadSources();
    EXPECT_TRUE(result.ok) << s->workshop.error;
    EXPECT_TRUE(result.skySwapped);
    const std::vector<float> red = cubeFace(showState(s->show).probes[0].radiance.texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    EXPECT_EQ(red[0], 2.0f);
    EXPECT_EQ(red[1], 0.0f);
    EXPECT_EQ(showState(s->show).probes[2].radiance.texture, showState(s->show).probes[0].radiance.texture) << "the Lattice shares the Figure's maps";

    // Broken on its last line: named, and the red maps stay.
    const int32_t lines = static_cast<int32_t>(std::count(original.begin(), original.end(), '\n'));
    writeText(file, replaced(original, "out_color = max(fogSphereLight(sky_d), 0);", "out_color = max(fogSphereLight(sky_d), 0) +;"));
    result = s->reloadSources();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.skySwapped);
    EXPECT_NE(s->workshop.error.find("shaders/scenes/sky.frag:" + std::to_string(lines - 1)), std::string::npos)
        << s->workshop.error;
    EXPECT_EQ(cubeFace(showState(s->show).probes[0].radiance.texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X), red);

    writeText(file, original);
    result = s->reloadSources();
    EXPECT_TRUE(result.ok && result.skySwapped) << s->workshop.error;
    EXPECT_EQ(cubeFace(showState(s->show).probes[0].radiance.texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X), before);
}

// The pixels of the heads-up text's colours in a presented frame (straight RGB bytes).
int32_t pixelsOf(const platform::headless::Frame& frame, uint8_t r, uint8_t g, uint8_t b) {
    int32_t count = 0;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
        count += frame.rgba[i] == r && frame.rgba[i + 1] == g && frame.rgba[i + 2] == b ? 1 : 0;
    return count;
}

TEST_F(Studio, TheHeadsUpTextLiesOverTheTopLeftAndShowsErrorsEvenWhenHidden) {
    s->togglePause();
    ASSERT_TRUE(s->frame());
    // A copy, kept to compare with the later frames, as is the one with the status line.
    const platform::headless::Frame bare = platform::headless::lastFrame();
    s->statusShown = true;
    ASSERT_TRUE(s->frame());
    const platform::headless::Frame status = platform::headless::lastFrame();
    s->statusShown = false;
    EXPECT_GT(pixelsOf(status, 255, 255, 255), 100);
    // Rows are stored bottom first: the text's band is within the top 8 × 2 rows, the rest as before.
    const size_t row = static_cast<size_t>(Width * 4);
    // The lowest 144 - 16 = 128 rows of 256 × 4 bytes, 131072 bytes in all, must not change when
    // the text appears.
    const size_t untouched = static_cast<size_t>(Height - 16) * row;
    EXPECT_TRUE(std::equal(bare.rgba.begin(), bare.rgba.begin() + static_cast<std::ptrdiff_t>(untouched),
                           status.rgba.begin()));
    EXPECT_NE(bare.rgba, status.rgba);

    const fs::path output = tree / "shaders" / "post" / "output.frag";
    const std::string original = readText(output);
    // The stray word after the last line breaks the shader. The status line is off again, so what
    // is counted next can only be the error text.
    writeText(output, original + "broken");
    ASSERT_TRUE(s->frame());
    EXPECT_GT(pixelsOf(platform::headless::lastFrame(), 255, 115, 89), 100) << "the error, in its colour";
    writeText(output, original);
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(platform::headless::lastFrame().rgba, bare.rgba) << "a good save clears it";
}

TEST_F(Studio, AHundredReloadsLeaveNoGlObjectBehind) {
    const fs::path output = tree / "shaders" / "post" / "output.frag";
    const std::string original = readText(output);
    s->show.forgetVariants();  // copies with fixed switches that earlier frames made; a reload drops them too
    // Counted after the variants are dropped, so that the reloads below start and end with the
    // same set of programs.
    const int32_t before = liveProgramsAndShaders();
    for (int32_t i = 0; i < 100; ++i) {
        // The remainder differs from one round to the next, so each save is a real change and not
        // a text already in use.
        const std::string colour = "vec3(" + std::to_string(i % 7) + ", 0, 1)";
        // Rounds 9, 19 and so on to 99 fail to compile, ten in all, because objects made for a
        // failed build must be deleted as well.
        const bool broken = i % 10 == 9;
        writeText(output, replaced(original, "textureLod(color, tc, 0.).rgb", colour + (broken ? " +" : "")));
        // Reloads without drawing a frame in between, so no new variants are made to disturb the
        // count.
        EXPECT_EQ(s->workshop.reload().ok, !broken) << i;
    }
    // The original is built once more, so the final count is of the same programs as the first.
    writeText(output, original);
    EXPECT_TRUE(s->workshop.reload().ok);
    EXPECT_EQ(liveProgramsAndShaders(), before);
}

// Whatever stands in a shader's place is one error naming the file, read without hanging or
// filling memory, and the last good picture stays; a watched folder made anew is watched again.
TEST_F(Studio, OddFilesInTheWatchedTreeAreErrorsAndAFolderMadeAgainIsWatched) {
    const fs::path post = tree / "shaders" / "post";
    const fs::path output = post / "output.frag";
    const std::string original = readText(output);
    s->togglePause();
    ASSERT_TRUE(s->frame());
    const std::vector<uint8_t> good = platform::headless::lastFrame().rgba;

    struct Oddity {
        const char* name;
        const char* says;
        // Makes the odd thing at the path, where nothing may exist yet. The lambdas capture
        // nothing, so they convert to plain function pointers.
        void (*make)(const fs::path&);
    };
    const Oddity oddities[] = {
        {"a folder", "is a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"a FIFO", "not a regular file", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"a link to an endless device", "not a regular file", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"a huge sparse file", "holds more than", [](const fs::path& p) {
             std::ofstream{p};
             // 64 GiB in length but almost nothing on disk, as the file is sparse. The shift is
             // done in uintmax_t because it would overflow an int.
             fs::resize_file(p, std::uintmax_t{64} << 30);
         }},
    };
    for (const Oddity& oddity : oddities) {
        SCOPED_TRACE(oddity.name);
        fs::remove(output);
        oddity.make(output);
        // This must return: opening a FIFO that has no writer can block, and a read of /dev/zero
        // never reaches an end.
        ASSERT_TRUE(s->frame());
        EXPECT_NE(s->workshop.error.find(output.string() + ": cannot be read (" ), std::string::npos) << s->workshop.error;
        EXPECT_NE(s->workshop.error.find(oddity.says), std::string::npos) << s->workshop.error;
        // Exactly one line of error, so the same file is not reported again for other programs or
        // by a compiler run on missing text.
        EXPECT_EQ(std::count(s->workshop.error.begin(), s->workshop.error.end(), '\n'), 1) << s->workshop.error;
        // Handles the folder as well as the files; for the link, only the link itself is removed
        // and not the device.
        fs::remove_all(output);
        writeText(output, original);
        ASSERT_TRUE(s->frame());
        EXPECT_TRUE(s->workshop.error.empty()) << s->workshop.error;
        EXPECT_EQ(platform::headless::lastFrame().rgba, good);
    }

    // The folder removed and made again, as a checkout of another branch does; an edit inside the
    // new folder is then seen like any other.
    const fs::path away = tree / "post-away";
    // A rename takes away the folder and all its shaders in one step, so the next frame has to
    // report errors.
    fs::rename(post, away);
    ASSERT_TRUE(s->frame());
    EXPECT_FALSE(s->workshop.error.empty());
    fs::create_directory(post);
    for (const auto& entry : fs::directory_iterator(away)) fs::copy(entry.path(), post / entry.path().filename());
    ASSERT_TRUE(s->frame());
    EXPECT_TRUE(s->workshop.error.empty()) << s->workshop.error;
    // The frame before this could have noticed the new folder alone; this edit shows that changes
    // to files inside it are noticed too.
    writeText(output, replaced(original, "textureLod(color, tc, 0.).rgb", "vec3(1, 0, 0)"));
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(platform::headless::lastFrame().rgba[0], 255) << "the edit in the new folder is seen";
    writeText(output, original);
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(platform::headless::lastFrame().rgba, good);
    fs::remove_all(away);
}

// The track view edits the timeline in memory and the picture follows; a save writes the edited
// line alone, and an edit undone and saved gives the file back byte for byte.
TEST_F(Studio, TheCurveViewDragsAKeyAndASaveWritesItsLineAlone) {
    using platform::Key;
    const fs::path timeline = tree / "content" / "timeline" / "show.timeline";
    const std::string original = readText(timeline);
    // The second key of the solo figure's rise, whatever the show makes of it.
    const std::string name = "aman_single_jump_height_qx_float";
    const auto keyOf = [&](const timeline_source::TimelineSource& source) -> const timeline_source::KeySource& {
        for (const timeline_source::Parameter& p : source.parameters) {
            if (p.name == name) return p.clips.at(0).keys.at(1);
        }
        throw std::runtime_error("no " + name);
    };
    const timeline_source::ClipSource clip = [&]() -> timeline_source::ClipSource {
        for (const timeline_source::Parameter& p : s->workshop.timeline.parameters) {
            if (p.name == name) return p.clips.at(0);
        }
        throw std::runtime_error("no " + name);
    }();
    const timeline_source::KeySource before = keyOf(s->workshop.timeline);
    const int32_t from = clip.start + before.time;
    const int32_t to = from + 250;  // a row later at the view's first zoom
    ASSERT_LT(to - clip.start, clip.keys.at(2).time) << "the next key leaves room for the drag";
    const int32_t lineStart = [&] {
        size_t at = 0;
        for (int32_t line = 1; line < before.line; ++line) at = original.find('\n', at) + 1;
        return static_cast<int32_t>(at);
    }();
    const std::string oldLine = original.substr(static_cast<size_t>(lineStart), original.find('\n', static_cast<size_t>(lineStart)) - static_cast<size_t>(lineStart));

    s->seekTo(from);
    s->togglePause();
    s->options.tracks = {name};
    platform::headless::pressKey({Key::Character, false, false, 't'});
    platform::headless::pressKey({Key::Character, false, false, 'c'});
    ASSERT_TRUE(s->frame());
    s->showGroup(-1);
    ASSERT_TRUE(s->frame());
    ASSERT_TRUE(s->tracksShown && s->curveShown);
    const studio::PanelLayout& layout = s->trackPanel.layout;
    ASSERT_GE(layout.curveLeft, 0);
    ASSERT_LT(layout.firstRow, from);

    // Dragged a row later and to the right.
    const int32_t scale = studio::headsUpScale(Height);
    const int32_t x = layout.curveX(before.value[0]);
    const int32_t y = layout.rowTop(from);
    const int32_t toX = x + 10;
    const int32_t toY = layout.rowTop(to);
    const float value = layout.curveValue(toX);
    platform::headless::useMouse({platform::MouseEvent::Press, x * scale, y * scale});
    platform::headless::useMouse({platform::MouseEvent::Drag, toX * scale, toY * scale});
    platform::headless::useMouse({platform::MouseEvent::Release, toX * scale, toY * scale});
    ASSERT_TRUE(s->frame());
    EXPECT_FALSE(s->tracks.noteIsError) << s->tracks.note;
    const timeline_source::KeySource after = keyOf(s->workshop.timeline);
    EXPECT_EQ(after.time, to - clip.start) << "the picture's timeline has the key where it was dragged";
    EXPECT_EQ(after.value[0], value);
    EXPECT_EQ(readText(timeline), original) << "nothing is written before a save";

    platform::headless::pressKey({Key::Character, false, true, 's'});
    ASSERT_TRUE(s->frame());
    const std::string saved = readText(timeline);
    const size_t lineEnd = static_cast<size_t>(lineStart) + oldLine.size();
    EXPECT_EQ(saved.substr(0, static_cast<size_t>(lineStart)), original.substr(0, static_cast<size_t>(lineStart)));
    EXPECT_EQ(saved.substr(saved.find('\n', static_cast<size_t>(lineStart))), original.substr(lineEnd)) << "every other line kept";
    const std::string newLine = saved.substr(static_cast<size_t>(lineStart), saved.find('\n', static_cast<size_t>(lineStart)) - static_cast<size_t>(lineStart));
    EXPECT_NE(newLine.find(" " + timeline_source::numberText(value)), std::string::npos) << newLine;

    platform::headless::pressKey({Key::Character, false, true, 'z'});
    platform::headless::pressKey({Key::Character, false, true, 's'});
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(readText(timeline), original);
    platform::headless::pressKey({Key::Character, false, false, 't'});
    ASSERT_TRUE(s->frame());
    s->options.tracks.clear();
}

// An outside save while the track view holds unsaved edits loses neither: the picture keeps the
// edits until the maker takes the file's (Ctrl+R), undo brings the edits back, and a save writes
// them over the outside version only once it has been seen.
TEST_F(Studio, AnOutsideSaveWhileTheTrackViewHoldsEditsIsHeldBack) {
    using platform::Key;
    const fs::path timeline = tree / "content" / "timeline" / "show.timeline";
    const std::string original = readText(timeline);
    const auto press = [](char c, bool control = false) { platform::headless::pressKey({Key::Character, false, control, c}); };
    // The exposure key at the drop's first beat, wherever the show lists it.
    const auto exposureAt68 = [&] {
        const int32_t p = s->tracks.parameterIndex("camera_exposure_qx_float");
        const timeline_source::Parameter& parameter = s->workshop.timeline.parameters[static_cast<size_t>(p)];
        const timeline_source::KeyAt at = timeline_source::keyAt(parameter, 68000);
        EXPECT_GE(at.key, 0) << "the show has an exposure key at 68 beats";
        return at.key < 0 ? 0.0f : parameter.clips[static_cast<size_t>(at.clip)].keys[static_cast<size_t>(at.key)].value[0];
    };
    s->seekTo(68000);
    s->togglePause();
    s->options.tracks = {"camera_exposure_qx_float"};
    press('t');
    ASSERT_TRUE(s->frame());
    s->showGroup(-1);  // the view keeps the set it showed last
    ASSERT_EQ(s->tracks.row, 68000);
    press('-');
    press('3');
    platform::headless::pressKey(Key::Enter);
    ASSERT_TRUE(s->frame());
    ASSERT_EQ(exposureAt68(), -3.0f) << s->tracks.note;

    const std::string outside = original + "# saved in another editor\n";
    writeText(timeline, outside);
    for (int i = 0; i < 50 && s->tracks.outsideText.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(s->frame());
    }
    EXPECT_EQ(s->tracks.outsideText, outside);
    EXPECT_EQ(exposureAt68(), -3.0f) << "the picture keeps the edits";

    press('r', true);  // the file's version
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(s->tracks.edited.text, outside);
    EXPECT_NE(exposureAt68(), -3.0f);
    press('z', true);  // and the edits again, written over it
    press('s', true);
    ASSERT_TRUE(s->frame());
    EXPECT_EQ(exposureAt68(), -3.0f);
    const std::string saved = readText(timeline);
    EXPECT_EQ(saved.find("# saved in another editor"), std::string::npos);
    EXPECT_NE(saved.find("    key 0 -3\n"), std::string::npos);

    writeText(timeline, original);
    for (int i = 0; i < 50 && s->tracks.edited.text != original; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(s->frame());
    }
    EXPECT_EQ(s->tracks.edited.text, original) << "without unsaved edits an outside save is taken at once";
    press('t');
    ASSERT_TRUE(s->frame());
    s->options.tracks.clear();
}

}  // namespace
