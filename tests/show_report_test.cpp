// The show report: its analysis on made-up frame sequences whose answers are known (flash rates,
// the area rule, cuts at known frames, still and black stretches, figures of known pictures, the
// frames it plans to draw), and the program itself on a short span of the show.
#include "audio/clock.h"
#include "report/frame_measures.h"
#include "report/report_analysis.h"
#include "report/report_energy.h"
#include "report/report_plan.h"
#include "report/report_text.h"
#include "support/picture_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int32_t W = 40;  // made-up pictures: 40 × 20, 800 pixels
constexpr int32_t H = 20;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb Black{0, 0, 0}, White{255, 255, 255}, Grey{128, 128, 128}, Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255};

struct Picture {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(W * H * 4), 255);

    explicit Picture(Rgb c = Black) { box(0, 0, W, H, c); }
    Picture& box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rgb c) {
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                uint8_t* p = &rgba[size_t(4 * (y * W + x))];
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
        }
        return *this;
    }
};

// Measures the pictures in turn as frames at `seconds(i)`.
std::vector<DrawnFrame> measured(const std::vector<Picture>& pictures, const std::function<double(size_t)>& seconds) {
    std::vector<DrawnFrame> frames;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const PictureView now{pictures[i].rgba.data(), W, H};
        const PictureView before{i > 0 ? pictures[i - 1].rgba.data() : nullptr, W, H};
        const double t = seconds(i);
        frames.push_back({t, static_cast<int32_t>(std::lround(t / audio::secondsOfBeats(1) * 1000)), measureFrame(now, i > 0 ? &before : nullptr)});
    }
    return frames;
}

std::vector<DrawnFrame> at30(const std::vector<Picture>& pictures, double start = 0.0) {
    return measured(pictures, [start](size_t i) { return start + double(i) / 30.0; });
}

// One section over everything, no hits.
const std::vector<MusicMark> Whole = {{"all", 0, 1000000}};

ShowReport analysed(const std::vector<DrawnFrame>& frames, double end, const std::vector<MusicMark>& sections = Whole,
                    const std::vector<MusicMark>& hits = {}) {
    return analyseShow(frames, end, sections, hits);
}

TEST(ShowReportFlashes, RatesFollowTheTransitionsThatPassTheLuminanceAreaAndRedRules) {
    // Three seconds at 30 frames a second; picture `on` while the square wave of `hertz` is high.
    struct Case {
        const char* what;
        double hertz;
        Picture on, off;
        double flashes, redFlashes;  // worst second
    };
    const Case cases[] = {
        {"full-screen black and white at 5 Hz", 5, Picture(White), Picture(Black), 5.0, 0.0},
        {"full-screen black and white at 2 Hz", 2, Picture(White), Picture(Black), 2.0, 0.0},
        {"a tenth of the screen at 5 Hz: too small", 5, Picture().box(0, 0, 8, 10, White), Picture(), 0.0, 0.0},
        {"a third of the screen at 5 Hz", 5, Picture().box(0, 0, 14, 20, White), Picture(), 5.0, 0.0},
        {"light grey and white: the darker state is above 0.8", 5, Picture(White), Picture({235, 235, 235}), 0.0, 0.0},
        {"a change under a tenth of the luminance", 5, Picture({60, 60, 60}), Picture({40, 40, 40}), 0.0, 0.0},
        {"saturated red and black at 5 Hz", 5, Picture(Red), Picture(Black), 5.0, 5.0},
        {"green and black at 5 Hz: no red", 5, Picture(Green), Picture(Black), 5.0, 0.0},
        {"dark red and black: red, but under a tenth of the luminance", 4, Picture({120, 0, 0}), Picture(), 0.0, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Picture> pictures;
        for (int32_t i = 0; i < 90; ++i) pictures.push_back(std::fmod(i / 30.0 * c.hertz, 1.0) < 0.5 - 1e-9 ? c.on : c.off);
        const ShowReport show = analysed(at30(pictures), 3.0);
        EXPECT_DOUBLE_EQ(show.flashes.perSecond, c.flashes);
        EXPECT_DOUBLE_EQ(show.redFlashes.perSecond, c.redFlashes);
        ASSERT_EQ(show.sections.size(), 1u);
        EXPECT_DOUBLE_EQ(show.sections[0].flashes.perSecond, c.flashes);
    }
}

TEST(ShowReportFlashes, AStepUpInTwoFramesIsOneTransition) {
    // Black, grey, white, then back down in one frame, twice a second: two flashes a second, not
    // three transitions each time.
    std::vector<Picture> pictures;
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t phase = i % 15;
        pictures.push_back(phase == 5 ? Picture({150, 150, 150}) : phase > 5 && phase < 10 ? Picture(White) : Picture());
    }
    const ShowReport show = analysed(at30(pictures), 2.0);
    EXPECT_DOUBLE_EQ(show.flashes.perSecond, 2.0);
}

// Frames every 1/60 s from 0.6 beat before a cue at beat 4 to 0.6 beat after, as the report draws
// around a cue; a bar moves a pixel a frame (the picture is never still) and the whole picture
// turns from blue to white at frame `cut` after the cue (negative: before it).
std::vector<DrawnFrame> aroundTheCue(int32_t cut, bool withCut = true) {
    const double cue = audio::secondsOfBeats(4);
    std::vector<Picture> pictures;
    std::vector<double> times;
    for (int32_t k = -17; k <= 17; ++k) {
        Picture p(withCut && k >= cut ? White : Blue);
        p.box((k + 17) % W, 0, (k + 17) % W + 1, H, Black);
        pictures.push_back(p);
        times.push_back(cue + k / 60.0);
    }
    return measured(pictures, [&](size_t i) { return times[i]; });
}

TEST(ShowReportOffsets, ACutAtAKnownFrameIsTheCuesOffset) {
    const std::vector<MusicMark> sections = {{"before", 0, 4000}, {"after", 4000, 8000}};
    for (int32_t cut : {0, 2, -7, 14}) {
        const std::vector<DrawnFrame> frames = aroundTheCue(cut);
        const ShowReport show = analysed(frames, frames.back().seconds + 1 / 60.0, sections);
        ASSERT_EQ(show.cues.size(), 1u) << "the section at 0 lies before the frames";
        EXPECT_EQ(show.cues[0].name, "section after");
        EXPECT_EQ(show.cues[0].mark, CueMark::Marked) << cut;
        EXPECT_NEAR(show.cues[0].offsetMs, cut * 1000.0 / 60.0, 1e-6) << cut;
        EXPECT_NEAR(show.cues[0].nearestMs, cut * 1000.0 / 60.0, 1e-6) << cut;
    }

    // A pickup a third of a beat early outshines a smaller cut one frame after the cue: the
    // strongest change is the pickup, the nearest strong one the cut.
    std::vector<Picture> pictures;
    std::vector<double> times;
    for (int32_t k = -17; k <= 17; ++k) {
        Picture p(k == -10 ? White : k >= 1 ? Grey : Blue);
        p.box((k + 17) % W, 0, (k + 17) % W + 1, H, Black);
        pictures.push_back(p);
        times.push_back(audio::secondsOfBeats(4) + k / 60.0);
    }
    const std::vector<DrawnFrame> frames = measured(pictures, [&](size_t i) { return times[i]; });
    const ShowReport pickup = analysed(frames, frames.back().seconds + 1 / 60.0, sections);
    ASSERT_EQ(pickup.cues.size(), 1u);
    EXPECT_NEAR(pickup.cues[0].offsetMs, -10 * 1000.0 / 60.0, 1e-6);
    EXPECT_NEAR(pickup.cues[0].nearestMs, 1000.0 / 60.0, 1e-6);

    // Only the moving bar: nothing stands out.
    const std::vector<DrawnFrame> bar = aroundTheCue(0, false);
    const ShowReport show = analysed(bar, bar.back().seconds + 1 / 60.0, sections);
    ASSERT_EQ(show.cues.size(), 1u);
    EXPECT_EQ(show.cues[0].mark, CueMark::NotMarked);
    EXPECT_EQ(offsetText(show.cues[0]), "not marked");
}

TEST(ShowReportOffsets, CuesAtOneTimeShareARowAndACueAtTheSpansEdgeIsNotMeasured) {
    const std::vector<DrawnFrame> frames = aroundTheCue(0);
    const double end = frames.back().seconds + 1 / 60.0;
    // A section and a hit at beat 4, and a hit whose window reaches past the last frame.
    const ShowReport show = analysed(frames, end, {{"after", 4000, 8000}}, {{"boom", 4000, 4000}, {"late", 4300, 4300}});
    ASSERT_EQ(show.cues.size(), 2u);
    EXPECT_EQ(show.cues[0].name, "section after, hit boom");
    EXPECT_EQ(show.cues[1].mark, CueMark::AtEdge);
}

TEST(ShowReportStretches, StillBlackBlownAndPureBlackFramesAreFound) {
    // Two seconds at 30 frames a second: a bar moving for 10 frames, then held for 30 (frames 9 to
    // 39 show one picture), then moving again, one pure black frame (45) in a run of near-black ones
    // (45 to 49), and four white frames (55 to 58).
    std::vector<Picture> pictures;
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t x = i < 10 ? i : i < 40 ? 9 : i - 30;
        Picture p({90, 90, 90});
        p.box(x % W, 0, x % W + 2, H, White);
        if (i == 45) p = Picture(Black);
        if (i > 45 && i < 50) p = Picture({10, 10, 10});
        if (i >= 55 && i < 59) p = Picture(White);
        pictures.push_back(p);
    }
    const std::vector<DrawnFrame> frames = at30(pictures);
    const ShowReport show = analysed(frames, 2.0);
    ASSERT_EQ(show.sections.size(), 1u);
    const SectionReport& s = show.sections[0];

    ASSERT_FALSE(s.still.empty());
    const Stretch longest = *std::max_element(s.still.begin(), s.still.end(), [](const Stretch& a, const Stretch& b) {
        return a.to - a.from < b.to - b.from;
    });
    EXPECT_NEAR(longest.from, 9 / 30.0, 1e-9);
    EXPECT_NEAR(longest.to, 40 / 30.0, 1e-9);

    ASSERT_EQ(show.pureBlack.size(), 1u);
    EXPECT_NEAR(show.pureBlack[0].from, 45 / 30.0, 1e-9);
    EXPECT_NEAR(show.pureBlack[0].to, 46 / 30.0, 1e-9);
    EXPECT_EQ(s.pureBlackFrames, 1);
    ASSERT_EQ(s.black.size(), 1u);
    EXPECT_NEAR(s.black[0].to - s.black[0].from, 5 / 30.0, 1e-9);
    ASSERT_EQ(s.blown.size(), 1u);
    EXPECT_NEAR(s.blown[0].from, 55 / 30.0, 1e-9);
    EXPECT_NEAR(s.blown[0].to, 59 / 30.0, 1e-9);
    EXPECT_EQ(s.white.size(), 1u) << "the white frames are the one white-out; the bars are not";
    // Still: the held bar (9 to 40), the near-black run after its first frame (46 to 50), the
    // white frames after theirs (55 to 59).
    EXPECT_NEAR(s.stillShare, (31 + 4 + 4) / 60.0, 1e-9);
}

TEST(ShowReportFigures, PercentilesContrastSaturationAndHueOfKnownPictures) {
    struct Case {
        const char* what;
        Picture picture;
        int32_t p2, median, p98;
        double contrast, saturation, hue;
        const char* word;
    };
    const Case cases[] = {
        // 25 % black, 75 % white: the standard deviation is 255 √(0.25 × 0.75).
        {"a quarter black", Picture(White).box(0, 0, 10, H, Black), 0, 255, 255, 255 * std::sqrt(0.1875), 0.0, -1, "grey"},
        {"blue", Picture(Blue), 18, 18, 18, 0.0, 1.0, 245, "blue"},  // the middle of the 240° bin
        {"half red on grey", Picture({128, 128, 128}).box(0, 0, 20, H, Red), 54, 54, 128, 37.0, 0.5, 5, "red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShowReport show = analysed(at30({c.picture, c.picture}), 2 / 30.0);
        ASSERT_EQ(show.sections.size(), 1u);
        const SectionReport& s = show.sections[0];
        EXPECT_EQ(s.lumaP2, c.p2);
        EXPECT_EQ(s.lumaMedian, c.median);
        EXPECT_EQ(s.lumaP98, c.p98);
        EXPECT_NEAR(s.contrast, c.contrast, 0.5);
        EXPECT_NEAR(s.saturation, c.saturation, 1e-9);
        EXPECT_NEAR(s.hue, c.hue, 1e-9);
        EXPECT_STREQ(hueWord(s.hue), c.word);
    }

    // A second of black at 30 frames a second and 0.75 s of white at 60: fewer black frames, but
    // longer on screen, so black is the median.
    std::vector<Picture> pictures(30, Picture(Black));
    pictures.insert(pictures.end(), 45, Picture(White));
    const ShowReport show = analysed(measured(pictures, [](size_t i) { return i < 30 ? double(i) / 30.0 : 1.0 + double(i - 30) / 60.0; }), 1.75);
    EXPECT_EQ(show.sections[0].lumaMedian, 0);
}

TEST(ShowReportFigures, LitAreaLetteringContrastAndHueFamilies) {
    struct Case {
        const char* what;
        Picture picture;
        double lit, lettering;
        const char* family;
    };
    const Case cases[] = {
        {"white letters on black", Picture(Black).box(0, 0, 4, H, White), 0.1, 21.0, "grey"},
        {"a grey ground", Picture(Grey), 1.0, 1.0, "grey"},
        {"blue", Picture(Blue), 0.0, 1.0, "blue"},  // luma 18: not lit
        {"mint", Picture({40, 220, 170}), 1.0, 1.0, "mint"},
        {"red on grey", Picture(Grey).box(0, 0, 20, H, Red), 0.5, 0.0, "red"},  // red's luma is 54
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShowReport show = analysed(at30({c.picture, c.picture}), 2 / 30.0);
        const SectionReport& s = show.sections.at(0);
        EXPECT_NEAR(s.litShare, c.lit, 1e-9);
        if (c.lettering > 0.0) {
            EXPECT_NEAR(s.letteringContrast, c.lettering, 1e-9);
        }
        int32_t family = 0;
        for (int32_t f = 0; f <= HueFamilyCount; ++f) family = s.hueShares[size_t(f)] > s.hueShares[size_t(family)] ? f : family;
        EXPECT_STREQ(family == GreyFamily ? "grey" : HueFamilies[family].name, c.family);
        EXPECT_NEAR(s.hueShares[size_t(family)], 1.0, 1e-9);
    }
    // The families meet at their starts and the first runs round 0°.
    for (const auto& [hue, family] : std::vector<std::pair<double, int32_t>>{
             {0.0, 0}, {359.0, 0}, {345.0, 0}, {344.9, 7}, {15.0, 1}, {150.0, 4}, {179.9, 4}, {180.0, 5}, {-1.0, GreyFamily}}) {
        EXPECT_EQ(hueFamily(hue), family) << hue;
    }
    EXPECT_NEAR(contrastRatio(255, 0), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(0, 255), 21.0, 1e-9);
}

// The title card's figures come from the frames at and after the title hit: grey lettering on a
// dark grey ground, after a white frame that is not the card.
TEST(ShowReportFigures, TheTitleCardIsItsLetteringAgainstItsGround) {
    std::vector<Picture> pictures(10, Picture(White));
    pictures.insert(pictures.end(), 20, Picture({40, 40, 40}).box(0, 0, 4, H, {140, 140, 140}));
    const auto hit = static_cast<int32_t>(std::floor(audio::beatsOfSeconds(1.0 / 3) * 1000));  // frame 10 at 1/3 s
    const ShowReport show = analysed(at30(pictures), 1.0, Whole, {{TitleHit, hit, hit}});
    EXPECT_EQ(show.title.frames, 20);
    EXPECT_EQ(show.title.letteringLuma, 140);
    EXPECT_EQ(show.title.groundLuma, 40);
    EXPECT_NEAR(show.title.contrast, contrastRatio(140, 40), 1e-12);
    EXPECT_GT(show.title.contrast, 4.0);
    EXPECT_LT(show.title.contrast, 6.0);
    EXPECT_EQ(analysed(at30(pictures), 1.0).title.frames, 0) << "no title hit: no card";
}

TEST(ShowReportEnergy, CorrelationOfKnownSeries) {
    const struct {
        const char* what;
        std::vector<double> a, b;
        double r;
    } cases[] = {
        {"rising together", {1, 2, 3, 4}, {10, 20, 30, 40}, 1.0},
        {"one falls as the other rises", {1, 2, 3, 4}, {4, 3, 2, 1}, -1.0},
        {"a constant side tells nothing", {1, 2, 3, 4}, {5, 5, 5, 5}, 0.0},
        {"too few rows", {1, 2}, {1, 2}, 0.0},
        {"unrelated", {1, 2, 3, 4}, {1, -1, -1, 1}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(correlation(c.a, c.b), c.r, 1e-12);
    }
}

TEST(ShowReportEnergy, BeatsAndBarsWeighTheirFramesAndSectionsCorrelateTheirBeats) {
    // 16 beats, 12 frames each: the loud beats (every other bar) white on their left half, the
    // quiet ones black, except beat 9, which is grey all over under loud music; beat 12 is silent.
    constexpr double Beat = audio::secondsOfBeats(1);
    std::vector<double> loudness;
    std::vector<Picture> pictures;
    for (int32_t b = 0; b < 16; ++b) loudness.push_back(b / 4 % 2 == 1 ? -10.0 : -30.0);
    loudness[12] = -std::numeric_limits<double>::infinity();
    std::vector<DrawnFrame> drawn = measured(std::vector<Picture>(16 * 12), [](size_t i) { return double(i) * Beat / 12; });
    for (size_t i = 0; i < drawn.size(); ++i) {
        DrawnFrame& f = drawn[i];
        const auto beat = static_cast<int32_t>(i / 12);
        Picture p;
        if (beat == 9) p = Picture(Grey);
        else if (loudness[size_t(beat)] > -20.0) p.box(0, 0, W / 2, H, White);
        f.m = measureFrame({p.rgba.data(), W, H}, nullptr);
    }
    const std::vector<MusicMark> sections = {{"first", 0, 8000}, {"second", 8000, 16000}};
    const EnergyReport energy = analyseEnergy(drawn, 16 * Beat, loudness, sections, {});
    ASSERT_EQ(energy.beats.size(), 16u);
    ASSERT_EQ(energy.bars.size(), 4u);
    EXPECT_DOUBLE_EQ(energy.beats[4].lit, 0.5);
    EXPECT_NEAR(energy.beats[4].brightness, 127.5, 1e-9);
    EXPECT_DOUBLE_EQ(energy.beats[0].lit, 0.0);
    EXPECT_EQ(energy.beats[12].loudness, SilentLoudness) << "silence counts as the gate";
    EXPECT_NEAR(energy.bars[1].loudness, -10.0, 1e-9);
    EXPECT_NEAR(energy.bars[3].loudness, 10.0 * std::log10((3 * 0.1 + 1e-7) / 4), 1e-9) << "the mean of the powers";
    EXPECT_DOUBLE_EQ(energy.bars[1].lit, 0.5);
    EXPECT_NEAR(energy.bars[2].lit, 0.25, 1e-9) << "beat 9 grey (128) is lit all over; the others black";

    // The show's bars run from the first section's end; the first section's beats follow the music.
    EXPECT_EQ(energy.show.rows, 2);
    ASSERT_EQ(energy.sections.size(), 2u);
    EXPECT_EQ(energy.sections[0].name, "first");
    EXPECT_EQ(energy.sections[0].rows, 8);
    EXPECT_GT(energy.sections[0].lit, 0.95);
    EXPECT_GT(energy.sections[0].brightness, 0.95);
    EXPECT_LT(energy.sections[1].brightness, 0.9) << "the grey beat 9 is bright under quiet music";
}

TEST(ShowReportPlan, FramesAroundACueComeAtSixtyASecondOnTheCue) {
    constexpr int32_t Rate = 44100;
    const double cue = audio::secondsOfBeats(4);
    const std::vector<int64_t> plan = planFrames(0.0, 4.0, 30, {cue}, Rate);
    ASSERT_TRUE(std::is_sorted(plan.begin(), plan.end()));
    EXPECT_EQ(std::adjacent_find(plan.begin(), plan.end()), plan.end()) << "no repeats";
    EXPECT_EQ(plan.front(), 0);
    EXPECT_LT(plan.back(), 4 * Rate);
    const int64_t cueSample = std::llround(cue * Rate);
    EXPECT_TRUE(std::binary_search(plan.begin(), plan.end(), cueSample));
    const int64_t window = std::llround(audio::secondsOfBeats(CueWindowBeats) * Rate);
    for (size_t i = 1; i < plan.size(); ++i) {
        const bool inside = std::abs(plan[i - 1] - cueSample) <= window && std::abs(plan[i] - cueSample) <= window;
        if (inside) {
            EXPECT_EQ(plan[i] - plan[i - 1], Rate / 60) << plan[i];
        } else if (plan[i] < cueSample - window - Rate / 30 || plan[i - 1] > cueSample + window) {
            EXPECT_EQ(plan[i] - plan[i - 1], Rate / 30) << plan[i];
        }
    }
    // A cue at the span's start keeps only the frames inside the span.
    const std::vector<int64_t> clipped = planFrames(0.0, 1.0, 30, {0.0}, Rate);
    EXPECT_EQ(clipped.front(), 0);
    EXPECT_EQ(clipped[1], Rate / 60);
}

// show-report run as a user runs it, with the output folder and cache in a fresh folder.
class ShowReportProgram : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("show_report_test_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(folder); }

    struct Run {
        int status = -1;
        std::string out, err;
    };
    // `whileRunning`, when given, is called with the program's process id before it is waited for.
    Run run(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& whileRunning = {}) {
        std::vector<std::string> texts = {SHOW_REPORT_PROGRAM};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
        const fs::path out = folder / "stdout", err = folder / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t child = -1;
        Run result;
        if (posix_spawn(&child, SHOW_REPORT_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
            if (whileRunning) whileRunning(child);
            int status = 0;
            waitpid(child, &status, 0);
            if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        result.out = text(out);
        result.err = text(err);
        return result;
    }
    static std::string text(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder;
};

TEST_F(ShowReportProgram, ABadArgumentGetsOneSentenceAndWritesNothing) {
    const std::string out = (folder / "report").string();
    std::ofstream(folder / "file") << "x";
    fs::create_symlink(folder / "loop", folder / "loop");  // a link that points at itself
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"--fps", "0", "--output", out}, "is not a frame rate"},
        {{"--to", "300b", "--output", out}, "lies after the end of the show"},
        {{"--from", "soon", "--output", out}, "is not a time"},
        {{"--from", "10b", "--to", "5b", "--output", out}, "must lie before --to"},
        {{"--output", (folder / "file").string()}, "is a file"},
        {{"--output", (folder / "loop").string()}, "(Too many levels of symbolic links); name another folder"},
        {{"--size", "256"}, "is not a size"},
        {{"--size", "160x90", "--output", out}, "is too small"},
        {{}, "no --output given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const Run r = run(c.arguments);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(ShowReportProgram, AShortSpanAcrossTheDropWritesTheReportAndItsFiguresParse) {
    const fs::path out = folder / "report";
    // From beat 67 the drop's window (0.6 beat either side of beat 68) is drawn whole.
    const Run r = run({"--small-ibl", "--size", "256x144", "--from", "67b", "--to", "68.75b", "--output", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    // One summary line per section the span reaches.
    std::istringstream lines(r.out);
    std::vector<std::string> summaries;
    for (std::string line; std::getline(lines, line);) summaries.push_back(line);
    ASSERT_EQ(summaries.size(), 2u) << r.out;
    EXPECT_EQ(summaries[0].rfind("build", 0), 0u) << summaries[0];
    EXPECT_EQ(summaries[1].rfind("drop", 0), 0u) << summaries[1];

    const std::string report = text(out / "report.md");
    EXPECT_NE(report.find("\n| build | 60–68 |"), std::string::npos) << report;
    EXPECT_NE(report.find("\n| drop | 68–100 |"), std::string::npos) << report;
    EXPECT_NE(report.find("\n| section drop, hit drop | 68 | "), std::string::npos) << report;
    // The span holds beat 67 whole: the build's last bar of sound before the cut.
    const std::string energy = text(out / "energy.csv");
    EXPECT_EQ(energy.rfind("span,from_beat,to_beat,loudness_lufs,", 0), 0u) << energy;
    EXPECT_NE(energy.find("\nbeat,67,68,-"), std::string::npos) << energy;

    // Every field of every row is a number; frames come 60 a second around the drop.
    std::istringstream csv(text(out / "frames.csv"));
    std::string header;
    std::getline(csv, header);
    const auto columns = std::count(header.begin(), header.end(), ',') + 1;
    EXPECT_EQ(header.rfind("frame,seconds,beats,", 0), 0u) << header;
    std::vector<double> seconds;
    for (std::string row; std::getline(csv, row);) {
        std::istringstream fields(row);
        int32_t count = 0;
        for (std::string field; std::getline(fields, field, ','); ++count) {
            char* end = nullptr;
            const double value = std::strtod(field.c_str(), &end);
            EXPECT_TRUE(!field.empty() && *end == '\0' && std::isfinite(value)) << row;
            if (count == 1) seconds.push_back(value);
        }
        EXPECT_EQ(count, columns) << row;
    }
    ASSERT_GT(seconds.size(), 30u);
    EXPECT_NEAR(seconds[0], audio::secondsOfBeats(67), 1e-4);
    EXPECT_NEAR(seconds[1] - seconds[0], 1 / 30.0, 1e-4);
    int32_t sixtieths = 0;
    for (size_t i = 1; i < seconds.size(); ++i) sixtieths += std::abs(seconds[i] - seconds[i - 1] - 1 / 60.0) < 1e-4 ? 1 : 0;
    EXPECT_GE(sixtieths, 34) << "1.2 beats around the drop at 60 frames a second";

    int32_t width = 0, height = 0;
    std::vector<uint8_t> plot;
    std::string error;
    ASSERT_TRUE(readPng((out / "plot.png").string(), width, height, plot, error)) << error;
    EXPECT_GT(width, 1000);
    EXPECT_GT(height, 400);
}

TEST_F(ShowReportProgram, CtrlCStopsWithoutWritingAnything) {
    // Far more frames than are drawn in the two seconds before the stop.
    const fs::path out = folder / "report";
    const Run r = run({"--small-ibl", "--size", "256x144", "--output", out.string()}, [](pid_t program) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        kill(program, SIGINT);
    });
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
