// The rendered soundtrack as a listener and a mastering engineer would check it: loudness and true
// peak (measured by ffmpeg's ebur128 meter), DC, clicks, the stereo image, and how the sections
// differ in level and brightness. Runs on the files the build left in the build tree.
#include "music_cues.h"
#include "tests/music_analysis.h"
#include "tools/music/effects.h"
#include "tools/music/loudness.h"
#include "tools/music/song.h"
#include "tools/music/voices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace {

using music_analysis::Wav;

const Wav& song() {
    static const Wav wav = [] {
        Wav w;
        EXPECT_TRUE(music_analysis::readWav(DEMO_MUSIC_WAV, w)) << "cannot read " << DEMO_MUSIC_WAV;
        return w;
    }();
    return wav;
}

struct Meter {
    double integrated = 0;  // LUFS
    double truePeak = 0;    // dBTP
    bool read = false;
};

// ffmpeg's EBU R128 meter with true-peak measurement, on a whole file.
Meter measureWithFfmpeg(const std::string& path) {
    const std::string command = "ffmpeg -hide_banner -nostats -nostdin -i '" + path + "' -af ebur128=peak=true -f null - 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    Meter meter;
    if (!pipe) return meter;
    std::string output;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    const size_t summary = output.rfind("Summary:");
    if (summary == std::string::npos) return meter;
    std::istringstream lines(output.substr(summary));
    bool haveI = false, havePeak = false;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "I:") haveI = static_cast<bool>(words >> meter.integrated);
        if (key == "Peak:") havePeak = static_cast<bool>(words >> meter.truePeak);
    }
    meter.read = haveI && havePeak;
    return meter;
}

TEST(MusicQuality, LoudnessAndTruePeakOfTheStreamAndThePcm) {
    for (const char* path : {DEMO_MUSIC_OGG, DEMO_MUSIC_WAV}) {
        const Meter meter = measureWithFfmpeg(path);
        ASSERT_TRUE(meter.read) << "ffmpeg gave no loudness summary for " << path << " (is ffmpeg installed?)";
        std::printf("%s: %.1f LUFS integrated, true peak %.1f dBTP\n", path, meter.integrated, meter.truePeak);
        EXPECT_NEAR(meter.integrated, -14.0, 2.0) << path;
        EXPECT_LE(meter.truePeak, -1.0) << path;
    }
}

TEST(MusicQuality, NoDcOffset) {
    for (const std::vector<float>* channel : {&song().left, &song().right}) {
        double sum = 0;
        for (float v : *channel) sum += v;
        EXPECT_LT(std::abs(sum / static_cast<double>(channel->size())), 1e-4);
    }
}

TEST(MusicQuality, NoClicks) {
    for (const std::vector<float>* channel : {&song().left, &song().right}) {
        const std::vector<size_t> clicks = music_analysis::findClicks(*channel);
        std::string where;
        for (size_t i = 0; i < clicks.size() && i < 10; ++i) {
            where += " " + std::to_string(static_cast<double>(clicks[i]) / song().sampleRate * 125.0 / 60.0);
        }
        EXPECT_TRUE(clicks.empty()) << clicks.size() << " clicks, at beats" << where;
    }
    // The detector hears a step where a listener would: in the fading chord of the outro.
    struct Step {
        double second;
        float height;
    } steps[] = {{102.0, 0.05f}, {103.5, 0.005f}};
    for (const Step& step : steps) {
        const auto begin = static_cast<std::ptrdiff_t>(step.second * song().sampleRate);
        std::vector<float> stepped(song().left.begin() + begin, song().left.begin() + begin + 44100);
        for (size_t i = 22050; i < stepped.size(); ++i) stepped[i] += step.height;
        const std::vector<size_t> found = music_analysis::findClicks(stepped);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](size_t f) { return f >= 22045 && f <= 22055; }))
            << "a step of " << step.height << " at " << step.second << " s";
    }
}

// Every instrument of the song, as the song plays it, starts and ends without a step larger
// than the steps its own sound makes.
TEST(MusicQuality, NotesStartAndEndWithoutSteps) {
    music::Song source;
    std::string error;
    ASSERT_TRUE(music::loadSong(DEMO_MUSIC_SOURCE, source, error)) << error;
    for (size_t i = 0; i < source.instruments.size(); ++i) {
        const auto note = std::find_if(source.notes.begin(), source.notes.end(),
                                       [&](const music::Note& n) { return n.instrument == static_cast<int32_t>(i); });
        if (note == source.notes.end()) continue;
        music::Note alone = *note;
        alone.beat = 0.5;
        music::StereoBuffer bus(static_cast<size_t>(source.sampleRate) * 12);
        music::renderNote(source, alone, static_cast<size_t>(note - source.notes.begin()), bus);
        for (const std::vector<float>* channel : {&bus.left, &bus.right}) {
            const auto first = std::find_if(channel->begin(), channel->end(), [](float v) { return v != 0.0f; });
            const auto last = std::find_if(channel->rbegin(), channel->rend(), [](float v) { return v != 0.0f; });
            ASSERT_NE(first, channel->end()) << source.instruments[i].name << " is silent";
            const auto begin = static_cast<size_t>(first - channel->begin());
            const auto end = static_cast<size_t>(channel->rend() - last);  // one past the last sound
            float inside = 0;
            for (size_t f = begin + 1; f < end; ++f) inside = std::max(inside, std::abs((*channel)[f] - (*channel)[f - 1]));
            EXPECT_LE(std::abs((*channel)[begin]), 0.25f * inside) << source.instruments[i].name << " starts with a step";
            EXPECT_LE(std::abs((*channel)[end - 1]), 0.25f * inside) << source.instruments[i].name << " ends with a step";
        }
    }
}

TEST(MusicQuality, WideButMonoCompatible) {
    double mid = 0, side = 0, leftPower = 0, rightPower = 0, product = 0;
    for (size_t i = 0; i < song().left.size(); ++i) {
        const double l = song().left[i], r = song().right[i];
        mid += (l + r) * (l + r) / 4;
        side += (l - r) * (l - r) / 4;
        leftPower += l * l;
        rightPower += r * r;
        product += l * r;
    }
    const double sideToMid = 10 * std::log10(side / mid);
    const double correlation = product / std::sqrt(leftPower * rightPower);
    const double monoLoss = 10 * std::log10(mid / (0.5 * (leftPower + rightPower)));
    std::printf("side %.1f dB below mid, correlation %.2f, mono sum %.1f dB against stereo\n", -sideToMid,
                correlation, monoLoss);
    EXPECT_GT(sideToMid, -20.0) << "the side signal is nearly silent: the mix is mono";
    EXPECT_GT(correlation, 0.5) << "left and right cancel in mono";
    EXPECT_GT(monoLoss, -2.0) << "the mono sum loses too much";
}

struct Section {
    std::string name;
    double start, end;  // beats
};

std::vector<Section> sections() {
    std::ifstream in(DEMO_MUSIC_CUES);
    std::vector<Section> result;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        Section s;
        if (words >> kind && kind == "section" && words >> s.name >> s.start >> s.end) {
            s.start /= 1000;
            s.end /= 1000;
            result.push_back(s);
        }
    }
    return result;
}

// The build-ups rise and the drop lands: per-section loudness and brightness.
TEST(MusicQuality, SectionsDifferInLevelAndBrightness) {
    const std::vector<Section> list = sections();
    ASSERT_FALSE(list.empty()) << "no sections in " << DEMO_MUSIC_CUES;
    music::StereoBuffer signal;
    signal.left = song().left;
    signal.right = song().right;
    const double framesPerBeat = song().sampleRate * 60.0 / 125.0;
    std::map<std::string, double> loudness, centroid;
    std::printf("%-14s %8s %8s %10s %12s\n", "section", "from", "to", "LUFS", "centroid Hz");
    for (const Section& s : list) {
        const auto begin = static_cast<size_t>(s.start * framesPerBeat);
        const auto end = std::min(signal.frames(), static_cast<size_t>(s.end * framesPerBeat));
        loudness[s.name] = music::integratedLoudness(signal, static_cast<float>(song().sampleRate), begin, end);
        centroid[s.name] = music_analysis::spectralCentroid(signal.left, signal.right, begin, end, song().sampleRate);
        std::printf("%-14s %8.1f %8.1f %10.1f %12.0f\n", s.name.c_str(), s.start, s.end, loudness[s.name], centroid[s.name]);
    }
    EXPECT_GT(loudness["drop"], loudness["intro"] + 3) << "the drop must hit harder than the intro";
    EXPECT_GT(loudness["climax"], loudness["breakdown"] + 3) << "the climax must rise out of the breakdown";
    EXPECT_GT(centroid["build"], centroid["intro"]) << "the build must brighten";
}

// The lattice part puts up three words; the timeline needs a hit for each, in order, inside the
// section written for them, and the text table for authoring says the same as the header.
TEST(MusicQuality, EachWordHasItsHit) {
    const auto words = std::find_if(std::begin(content::music_cues::sections), std::end(content::music_cues::sections),
                                    [](const content::music_cues::MusicCue& c) { return std::string(c.name) == "words"; });
    ASSERT_NE(words, std::end(content::music_cues::sections));
    int32_t previous = words->start - 1;
    for (const char* word : {"ARE", "YOU", "READY?!"}) {
        const auto hit = std::find_if(std::begin(content::music_cues::hits), std::end(content::music_cues::hits),
                                      [&](const content::music_cues::MusicCue& c) { return std::string(c.name) == word; });
        ASSERT_NE(hit, std::end(content::music_cues::hits)) << word;
        EXPECT_GT(hit->start, previous) << word;
        EXPECT_LT(hit->start, words->end) << word;
        previous = hit->start;
    }
    std::ifstream in(DEMO_MUSIC_CUES);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& hit : content::music_cues::hits) {
        EXPECT_NE(text.find("hit " + std::string(hit.name) + " " + std::to_string(hit.start) + "\n"), std::string::npos);
    }
}

}  // namespace
