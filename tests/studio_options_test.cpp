// The studio's command line, its time notation, the keys' arithmetic and the frame rate it shows.
#include "audio/clock.h"
#include "audio/playback.h"
#include "studio/file_watch.h"
#include "studio/frame_rate.h"
#include "studio/heads_up.h"
#include "studio/options.h"
#include "studio/show_schedule.h"
#include "studio/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// One command line, without the program's name. The error part is compared only for refused lines.
struct Case {
    std::vector<const char*> args;
    bool accepted;
    const char* errorPart;  // a piece of the sentence when refused
};

// Parses every row and compares the verdict. A refusal must also contain the expected piece, end
// with a full stop and hold no line break, so that it can be shown as one line.
TEST(StudioOptions, AcceptOrRefuseWithOneSentence) {
    // Several rows sit right at a limit. A lead of 4b passes and 4.001b does not; 70.1234b has a
    // digit more than a MilliBeat can hold; 219751 is one MilliBeat past the end at 219.75b. A
    // bare number counts MilliBeats, so 42.5 without a unit is no time.
    const Case cases[] = {
        {{}, true, ""},
        {{"--windowed", "--mute", "--size", "640x360"}, true, ""},
        {{"--start", "70b"}, true, ""},
        {{"--start", "42.5s"}, true, ""},
        {{"--loop", "64b", "72b"}, true, ""},
        {{"--lead", "0"}, true, ""},
        {{"--lead", "4b"}, true, ""},
        {{"--help"}, true, ""},
        {{"--size", "640"}, false, "--size 640 is not a size"},
        {{"--size", "64x36"}, false, "at least 128 pixels a side"},
        {{"--size", "640x360x2"}, false, "is not a size"},
        {{"--size", "8200x360"}, false, "at most 8192 pixels a side"},
        {{"--size"}, false, "--size needs a value"},
        {{"--start", "-3b"}, false, "--start -3b is not a time; write beats as 90b"},
        {{"--start", "70.1234b"}, false, "is not a time"},
        {{"--start", "b"}, false, "is not a time"},
        {{"--start", "42.5"}, false, "is not a time"},
        {{"--start", "300b"}, false, "past the end of the show at 219.75b"},
        {{"--start", "219751"}, false, "past the end of the show"},  // MilliBeats
        {{"--start", "9999999999999"}, false, "is not a time"},
        {{"--start", "9999999b"}, false, "past the end of the show"},
        {{"--loop", "72b", "64b"}, false, "FROM before TO"},
        {{"--loop", "72b"}, false, "--loop needs two values"},
        {{"--lead", "4.001b"}, false, "--lead wants a time from 0 to 4b"},
        {{"--lead", "-1b"}, false, "--lead wants a time"},
        {{"--lead"}, false, "--lead needs a value"},
        {{"--fullscreen"}, false, "unknown option '--fullscreen'"},
        {{"--source", ""}, false, "--source needs a folder, not an empty name"},
        {{"--tracks", ","}, false, "--tracks wants parameter names separated by commas"},
    };
    for (const Case& c : cases) {
        // New for each row, so that neither values nor an error carry over from the row before.
        studio::Options options;
        std::string error;
        const bool accepted = studio::parseOptions(static_cast<int>(c.args.size()), c.args.data(), options, error);
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        EXPECT_EQ(accepted, c.accepted) << line << error;
        if (!c.accepted) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << line << ": " << error;
            EXPECT_EQ(error.back(), '.') << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
}

// Parses twice into the same options: first nothing, to see a default, then a line that sets many
// of them at once.
TEST(StudioOptions, ValuesLandWhereTheySay) {
    studio::Options options;
    std::string error;
    // With a count of zero the argument array may be null, so the parser must not touch it.
    ASSERT_TRUE(studio::parseOptions(0, nullptr, options, error)) << error;
    EXPECT_EQ(options.lead, ClockLead) << "the demo's lead unless told otherwise";

    const char* args[] = {"--size", "640x360", "--start", "70000", "--loop", "30s", "64.5b", "--source", "/tmp/tree",
                          "--draft-lighting", "--lead", "0.06s", "--tracks", "post_strobo,,camera_position"};
    // The count is written by hand and must follow the array: values count as arguments too, which
    // makes 14.
    ASSERT_TRUE(studio::parseOptions(14, args, options, error)) << error;
    // The empty name between the two commas is dropped, not kept as a track and not refused.
    EXPECT_EQ(options.tracks, (std::vector<std::string>{"post_strobo", "camera_position"}));
    // Times in seconds pass through the music's tempo: seconds to beats, times 1000, rounded.
    // Times in beats need no tempo, so 64.5b below is exactly 64500.
    EXPECT_EQ(options.lead, std::lround(audio::beatsOfSeconds(0.06) * 1000));  // to the nearest MilliBeat
    EXPECT_TRUE(options.draftLighting);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_EQ(options.start, 70000);
    EXPECT_TRUE(options.loop);
    EXPECT_EQ(options.loopFrom, std::lround(audio::beatsOfSeconds(30) * 1000));
    EXPECT_EQ(options.loopTo, 64500);
    EXPECT_EQ(options.sourceRoot, "/tmp/tree");
}

// Builds small folder trees on disk and checks which of them are taken as a source; either of the
// two subfolders alone is enough.
TEST(StudioOptions, ASourceMustHoldTheShadersOrTheTimeline) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart, and the removal below clears what an
    // earlier run with the same id may have left.
    const fs::path root = fs::temp_directory_path() / ("studio_source_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "empty");
    fs::create_directories(root / "shaders_only" / "shaders");
    fs::create_directories(root / "timeline_only" / "content" / "timeline");
    std::ofstream(root / "file") << "not a tree";
    // A link to itself cannot be resolved, so the system reports an error other than a missing
    // file; the message is expected to pass on its text.
    fs::create_symlink(root / "loop", root / "loop");
    const struct {
        fs::path source;
        const char* says;  // null: accepted
    } cases[] = {
        {"", nullptr},
        {root / "shaders_only", nullptr},
        {root / "timeline_only", nullptr},
        {root / "missing", "does not exist"},
        {root / "empty", "holds neither shaders/ nor content/timeline/"},
        {root / "file", "is not a folder"},
        {root / "loop", "is not a folder (Too many levels of symbolic links)"},
    };
    for (const auto& c : cases) {
        std::string error;
        const bool accepted = studio::checkSourceRoot(c.source.string(), error);
        EXPECT_EQ(accepted, c.says == nullptr) << c.source << ": " << error;
        if (c.says != nullptr) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            EXPECT_EQ(error.back(), '.') << error;
        }
    }
    // Removes the self-link itself without following it, so the loop does no harm here.
    fs::remove_all(root);
}

TEST(StudioTransport, KeysMoveByBeatsBarsAndSixteensWithinTheShow) {
    using platform::Key;
    // The lead comes last and has a default, so that most rows can leave it out.
    struct Row {
        platform::KeyPress press;
        int32_t from, to;
        int32_t lead = studio::DemoLead;
    };
    // An arrow moves 1000 MilliBeats, or 4000 with the flag set, and a page key 16000. Results are
    // held between the lead and the end: 10000 - 16000 gives the lead, 210000 + 16000 the show's
    // end, and 3000 - 4000 gives 1000 when that is the lead. Space leaves the time alone.
    const Row rows[] = {
        {{Key::Right, false}, 10000, 11000},  {{Key::Left, false}, 10000, 9000},
        {{Key::Right, true}, 10000, 14000},   {{Key::Left, true}, 10000, 6000},
        {{Key::PageUp, false}, 10000, 26000}, {{Key::PageDown, false}, 30000, 14000},
        {{Key::PageDown, false}, 10000, studio::DemoLead}, {{Key::Home, false}, 90000, studio::DemoLead},
        {{Key::PageUp, false}, 210000, studio::ShowEnd}, {{Key::Space, false}, 12345, 12345},
        // The earliest frame time is the lead, whichever it is.
        {{Key::PageDown, false}, 10000, 0, 0}, {{Key::Home, false}, 90000, 0, 0},
        {{Key::Left, true}, 3000, 1000, 1000},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(studio::seekTarget(r.press, r.from, r.lead), r.to) << static_cast<int>(r.press.key) << " lead " << r.lead;
    }

    // Bars are four beats long and counted from 0, so 70500 falls in the eighteenth, from 17 *
    // 4000 = 68000 to 72000.
    const studio::Loop bar = studio::barAround(70500);
    EXPECT_EQ(bar.from, 68000);
    EXPECT_EQ(bar.to, 72000);
    // The loop's end still belongs to it; only a time beyond the end goes back to the start.
    EXPECT_EQ(studio::wrapLoop(bar, 72000), 72000);
    EXPECT_EQ(studio::wrapLoop(bar, 72001), 68000);
}

// Converts a time to a whole audio frame and back, which must give the same MilliBeat. If either
// direction rounded the wrong way, the time shown after a seek could be one off.
TEST(StudioTransport, ASeekFrameReadsBackAsItsTime) {
    // The lowest rate has the fewest frames to a MilliBeat and so leaves the least room for
    // rounding.
    for (int32_t rate : {44100, 48000, 22050}) {
        for (int32_t m : {0, 1, 2, 125, 250, 999, 1000, 33333, 219500}) {
            EXPECT_EQ(audio::milliBeatsFromFrames(audio::frameAtClock(m, rate), rate), m) << rate << " " << m;
        }
    }
}

// The rate over about the last second: steady, after a change of pace (the older frames no longer
// count), and with frames slower than the window (the previous one still counts).
TEST(StudioFrameRate, CountsTheFramesOfAboutTheLastSecond) {
    // A number of frames at a fixed distance; the step is added before each frame, including the
    // first of a pace.
    struct Pace {
        int64_t stepMilliseconds;
        int32_t frames;
    };
    struct Run {
        const char* name;
        std::vector<Pace> paces;  // one after the other, from 0
        double perSecond;
    };
    // A lone frame has no interval, hence 0. In the changing runs the last pace alone outlasts a
    // second: 60 frames of 20 ms take 1.2 s and give 50, 9 of 125 ms take 1.125 s and give 8.
    // Frames 2500 ms apart give 1 / 2.5 = 0.4.
    const Run runs[] = {
        {"none yet", {}, 0.0},
        {"one frame", {{0, 1}}, 0.0},
        {"steady", {{50, 61}}, 20.0},
        {"speeding up", {{100, 30}, {20, 60}}, 50.0},
        {"slowing down", {{20, 100}, {125, 9}}, 8.0},
        {"slower than the window", {{10, 50}, {2500, 3}}, 0.4},
    };
    for (const Run& c : runs) {
        studio::FrameRate rate;
        int64_t now = 0;
        for (const Pace& pace : c.paces) {
            for (int32_t i = 0; i < pace.frames; ++i) rate.presented(now += pace.stepMilliseconds);
        }
        EXPECT_NEAR(rate.perSecond(), c.perSecond, 1e-9) << c.name;
    }
}

// The heads-up layout on a two-row font: margins, capitals for lower case, '?' for the rest, and
// lines cut at the grid's edges.
TEST(StudioHeadsUp, LinesAreLaidOutFromTheTopLeftAndCutAtTheEdges) {
    // A is two cells wide, the question mark and the blank one cell each, with one clear cell
    // between glyphs. Small enough to check the layout by eye.
    images::PixelFont font;
    std::string error;
    ASSERT_TRUE(images::parsePixelFont("height 2\nspacing 1\n\nglyph A\n##\n#.\n\nglyph ?\n#\n#\n\nglyph space\n.\n.\n",
                                       font, error))
        << error;
    studio::TextGrid grid;
    grid.columns = 9;
    grid.rows = 7;  // room for two lines of 2 rows with a cell of margin and a clear row between
    // Filled with a value no line uses, so that a cell the layout fails to clear shows up as 9 in
    // the comparison.
    grid.cells.assign(63, 9);
    // The first line starts at column 1 and its second A ends at column 7; after the spacing the
    // blank would start at column 9, outside the grid. Text cells become 1 and error cells 2.
    studio::layOutLines(font, {{"a~A A", studio::TextKind::Text}, {"A", studio::TextKind::Error}, {"A"}}, grid);
    const char* const expected[] = {
        ".........",  //
        ".11.1.11.",  // 'a' as 'A', '~' as '?', 'A'; the blank and the last 'A' do not fit
        ".1..1.1..",  //
        ".........",  //
        ".22......",  // the error line
        ".2.......",  //
        ".........",  // no room for the third line
    };
    for (int32_t y = 0; y < grid.rows; ++y) {
        std::string row;
        for (int32_t x = 0; x < grid.columns; ++x) {
            const uint8_t cell = grid.cells[static_cast<size_t>(y * grid.columns + x)];
            row += cell == 0 ? '.' : static_cast<char>('0' + cell);
        }
        EXPECT_EQ(row, expected[y]) << "row " << y;
    }
    // A line or a list that is cut counts as using the grid's full width or height.
    EXPECT_EQ(grid.usedColumns, 9);
    EXPECT_EQ(grid.usedRows, 7);
}

#if defined(__linux__)
// A watched folder moved away is told once; the watch takes it up again when it is back.
TEST(FileWatch, SaysOnceWhenAWatchedFolderIsMovedAway) {
    namespace fs = std::filesystem;
    const fs::path tree = fs::temp_directory_path() / ("file_watch_test_" + std::to_string(getpid()));
    fs::remove_all(tree);
    fs::create_directories(tree / "shaders");
    studio::FileWatch watch;
    watch.start({(tree / "shaders").string()});
    // Without an inotify descriptor nothing below could be observed, so the test stops here.
    ASSERT_GE(watch.inotify, 0);
    // The time is passed in, so the test steps it by 1000 for each poll instead of waiting.
    watch.changed(0);
    // An inotify watch follows the folder itself and not its path, so after the rename the watch
    // has to notice that the path it was given is gone.
    fs::rename(tree / "shaders", tree / "moved");
    EXPECT_TRUE(watch.changed(1000));
    // Taking the list also empties it, which the second call confirms.
    EXPECT_EQ(watch.takeGone(), std::vector<std::string>{(tree / "shaders").string()});
    EXPECT_TRUE(watch.takeGone().empty()) << "told once";
    // Back under its old path, the folder must count as a change and must not be reported as gone
    // again.
    fs::rename(tree / "moved", tree / "shaders");
    EXPECT_TRUE(watch.changed(2000)) << "watched again once back";
    EXPECT_TRUE(watch.takeGone().empty());
    watch.stop();
    fs::remove_all(tree);
}
#endif

}  // namespace
