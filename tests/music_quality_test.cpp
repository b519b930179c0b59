// The rendered soundtrack as a listener and a mastering engineer would check it: loudness and true
// peak (measured by ffmpeg's ebur128 meter), DC, clicks, the stereo image, and how the sections
// differ in level and brightness. Runs on the files the build left in the build tree.
#include "music_cues.h"
#include "tests/music_analysis.h"
#include "tools/music/effects.h"
#include "tools/music/filter.h"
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

// The description the track was rendered from: its tempo, its notes.
const music::Song& source() {
    static const music::Song parsed = [] {
        music::Song s;
        std::string error;
        EXPECT_TRUE(music::loadSong(DEMO_MUSIC_SOURCE, s, error)) << error;
        return s;
    }();
    return parsed;
}

size_t frameAt(double beat) { return static_cast<size_t>(music::frameOfBeat(source(), beat)); }

// A section (or else a hit) of the cue table the picture is timed to.
const content::music_cues::MusicCue& cue(const std::string& name) {
    for (const auto& c : content::music_cues::sections) {
        if (name == c.name) return c;
    }
    for (const auto& c : content::music_cues::hits) {
        if (name == c.name) return c;
    }
    ADD_FAILURE() << "no cue '" << name << "' in the cue table";
    return content::music_cues::sections[0];
}

double beatOf(int32_t milliBeats) { return milliBeats / 1000.0; }

// Mean power of both channels over [begin, end), in dB against full scale.
double levelDb(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += 0.5 * (left[i] * left[i] + right[i] * right[i]);
    return 10 * std::log10(sum / static_cast<double>(end - begin) + 1e-30);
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
        EXPECT_NEAR(meter.integrated, -14.0, 1.0) << path;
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
            where += " " + std::to_string(static_cast<double>(clicks[i]) / song().sampleRate * content::music_cues::BeatsPerMinute / 60.0);
        }
        EXPECT_TRUE(clicks.empty()) << clicks.size() << " clicks, at beats" << where;
    }
    // The detector hears a step where a listener would: in the fading chord at the end of the
    // outro, in the second that begins `secondsBeforeEnd` before the song's end.
    struct Step {
        double secondsBeforeEnd;
        float height;
    } steps[] = {{2.0, 0.05f}, {1.0, 0.005f}};
    for (const Step& step : steps) {
        const auto begin = static_cast<std::ptrdiff_t>(song().left.size()) -
                           static_cast<std::ptrdiff_t>(step.secondsBeforeEnd * song().sampleRate);
        std::vector<float> stepped(song().left.begin() + begin, song().left.begin() + begin + 44100);
        for (size_t i = 22050; i < stepped.size(); ++i) stepped[i] += step.height;
        const std::vector<size_t> found = music_analysis::findClicks(stepped);
        EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](size_t f) { return f >= 22045 && f <= 22055; }))
            << "a step of " << step.height << " " << step.secondsBeforeEnd - 0.5 << " s before the end";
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

struct StereoImage {
    double sideToMid;    // dB
    double correlation;  // of left and right, -1 .. 1
    double monoLoss;     // dB, the mono sum against the stereo power
};

StereoImage stereoImage(size_t begin, size_t end) {
    double mid = 0, side = 0, leftPower = 0, rightPower = 0, product = 0;
    for (size_t i = begin; i < end; ++i) {
        const double l = song().left[i], r = song().right[i];
        mid += (l + r) * (l + r) / 4;
        side += (l - r) * (l - r) / 4;
        leftPower += l * l;
        rightPower += r * r;
        product += l * r;
    }
    return {10 * std::log10(side / mid), product / std::sqrt(leftPower * rightPower),
            10 * std::log10(mid / (0.5 * (leftPower + rightPower)))};
}

TEST(MusicQuality, WideButMonoCompatible) {
    const StereoImage image = stereoImage(0, song().left.size());
    std::printf("side %.1f dB below mid, correlation %.2f, mono sum %.1f dB against stereo\n", -image.sideToMid,
                image.correlation, image.monoLoss);
    EXPECT_GT(image.sideToMid, -20.0) << "the side signal is nearly silent: the mix is mono";
    EXPECT_GT(image.correlation, 0.5) << "left and right cancel in mono";
    EXPECT_GT(image.monoLoss, -2.0) << "the mono sum loses too much";
}

// The chip intro is as wide as the rest, section by section, and still holds up in mono.
TEST(MusicQuality, TheIntroIsWideAndMonoCompatible) {
    const double intro = beatOf(cue("intro").start), drop = beatOf(cue("drop").start);
    int32_t checked = 0;
    for (const auto& section : content::music_cues::sections) {
        if (beatOf(section.start) < intro || beatOf(section.start) >= drop) continue;
        const StereoImage image = stereoImage(frameAt(beatOf(section.start)), frameAt(beatOf(section.end)));
        std::printf("%-14s correlation %.2f, mono sum %.1f dB\n", section.name, image.correlation, image.monoLoss);
        EXPECT_LE(image.correlation, 0.85) << section.name << " is nearly mono";
        EXPECT_GT(image.monoLoss, -2.0) << section.name << " loses too much in mono";
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no section between the intro and the drop";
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
    const double framesPerBeat = song().sampleRate * 60.0 / content::music_cues::BeatsPerMinute;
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

// The drops breathe, then land: the music stops for at least a sixteenth before each, and the
// downbeat stands 4 to 6 dB over the roll's last hit. Compared above 2 kHz, where the roll and the
// crash live (the kick and the boom under the downbeat would hide a crash weaker than the roll),
// as the power over the 50 ms from each onset.
TEST(MusicQuality, TheDropsBreatheThenLand) {
    const auto roll = std::find_if(source().instruments.begin(), source().instruments.end(),
                                   [](const music::Instrument& i) { return i.name == "roll"; });
    ASSERT_NE(roll, source().instruments.end());
    const auto rollIndex = static_cast<int32_t>(roll - source().instruments.begin());

    std::vector<float> left = song().left, right = song().right;
    for (std::vector<float>* channel : {&left, &right}) {
        music::StateVariableFilter first, second;  // 24 dB an octave
        first.mode = second.mode = music::FilterMode::High;
        first.set(2000, 0.29f, static_cast<float>(song().sampleRate));
        second.set(2000, 0.29f, static_cast<float>(song().sampleRate));
        for (float& v : *channel) v = second.process(first.process(v));
    }
    const auto window = static_cast<size_t>(0.05 * song().sampleRate);
    const auto fade = static_cast<size_t>(0.006 * song().sampleRate);  // the cut's own fade
    for (const char* drop : {"drop", "drop-c", "climax"}) {
        const double downbeat = beatOf(cue(drop).start);
        double lastHit = -1;
        for (const music::Note& note : source().notes) {
            if (note.instrument == rollIndex && note.beat < downbeat) lastHit = std::max(lastHit, note.beat);
        }
        ASSERT_GT(lastHit, downbeat - 2) << "no roll leads into the " << drop;
        const double gap = levelDb(song().left, song().right, frameAt(downbeat - 0.25) + fade, frameAt(downbeat));
        const double rollLevel = levelDb(left, right, frameAt(lastHit), frameAt(lastHit) + window);
        const double impact = levelDb(left, right, frameAt(downbeat), frameAt(downbeat) + window);
        std::printf("%-7s beat %6.2f: roll's last hit (beat %.3f) %.1f dB, gap %.1f dBFS, downbeat %.1f dB (%+.1f)\n", drop,
                    downbeat, lastHit, rollLevel, gap, impact, impact - rollLevel);
        EXPECT_LT(gap, -60.0) << "the sixteenth before the " << drop << " is not silent";
        EXPECT_GE(impact - rollLevel, 4.0) << "the " << drop << " lands too softly";
        EXPECT_LE(impact - rollLevel, 6.0) << "the " << drop << " jumps out";
    }
}

// The title card holds until beat 218.5 and the show ends at 219.5, half a beat before the song:
// the last chord is still heard at 218 and gone when the show ends.
TEST(MusicQuality, TheOutroFadesWithThePicture) {
    const double end = beatOf(cue("outro").end);
    const double heardUntil = end - 2, showEnds = end - 0.5;
    music::StereoBuffer signal;
    signal.left = song().left;
    signal.right = song().right;
    const size_t last = frameAt(heardUntil);
    const double atTheEnd = music::integratedLoudness(signal, static_cast<float>(song().sampleRate),
                                                      last - static_cast<size_t>(0.4 * song().sampleRate), last);
    const double after = levelDb(song().left, song().right, frameAt(showEnds), song().left.size());
    std::printf("momentary loudness at beat %.1f: %.1f LUFS; after beat %.1f: %.1f dBFS\n", heardUntil, atTheEnd, showEnds, after);
    EXPECT_GT(atTheEnd, -44.0) << "the music is not heard under the title card (30 LU under the song)";
    EXPECT_LT(after, -60.0) << "the music goes on after the show";
}

// The mastering shelf keeps the hats, the noise and the crashes under the mids: the octave of
// 8-16 kHz against the octave around 1 kHz, over the whole song and both channels.
TEST(MusicQuality, TheTopEndSitsUnderTheMids) {
    constexpr size_t Block = 4096;
    const double binHz = static_cast<double>(song().sampleRate) / Block;
    double mids = 0, top = 0;
    for (const std::vector<float>* channel : {&song().left, &song().right}) {
        for (size_t start = 0; start + Block <= channel->size(); start += Block) {
            std::vector<float> block(channel->begin() + static_cast<std::ptrdiff_t>(start),
                                     channel->begin() + static_cast<std::ptrdiff_t>(start + Block));
            for (size_t i = 0; i < Block; ++i) {
                block[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2 * music_analysis::Pi * static_cast<double>(i) / Block));
            }
            const std::vector<double> power = music_analysis::powerSpectrum(block);
            for (size_t k = 0; k < power.size(); ++k) {
                const double hz = static_cast<double>(k) * binHz;
                if (hz >= 707 && hz < 1414) mids += power[k];
                if (hz >= 8000 && hz < 16000) top += power[k];
            }
        }
    }
    const double balance = 10 * std::log10(top / mids);
    std::printf("8-16 kHz %.1f dB against the octave around 1 kHz\n", balance);
    EXPECT_LT(balance, -9.0) << "the top end is too bright";
}

}  // namespace
