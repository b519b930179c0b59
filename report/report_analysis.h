// The show report's analysis of a sequence of drawn frames: figures per section of the music,
// stretches (black, blown out, still), flashes by the WCAG 2.3.1 rules and the offset between each
// cue of the music and the picture change that marks it. Pure: it takes the frames' measures
// (capture/frame_measures.h) and the cue table as data.
//
// Each frame stands for the time until the next one is drawn, so frames drawn closer together
// (around the cues) weigh no more than the others in a section's figures.
#pragma once

#include "report/frame_measures.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr double OffsetWindowBeats = 0.5;  // either side of a cue, where its picture change is looked for
constexpr double MarkRatio = 3.0;          // the change must be this many times the window's median
constexpr double MarkMinimum = 2.0;        // and at least this large (mean change, levels)
constexpr double NearShare = 1.0 / 3.0;    // a change this share of the strongest counts as strong
constexpr double FlashLimit = 3.0;         // flashes in any one second that the rules allow
constexpr const char* TitleHit = "title";  // the hit from which the title card shows, to the span's end

// A section or a hit of the music's cue table.
struct MusicMark {
    std::string name;
    int32_t start = 0;  // MilliBeats
    int32_t end = 0;    // MilliBeats; a hit ends where it starts
};

struct DrawnFrame {
    double seconds = 0.0;  // clock time: when its music is heard
    int32_t time = 0;      // frame time drawn, MilliBeats
    FrameMeasures m;
};

// Seconds from the first frame that shows it to the first that does not (or the span's end).
struct Stretch {
    double from = 0.0;
    double to = 0.0;
};

// The worst one-second window: flashes in it (half its transitions) and its start (seconds; -1
// when there is no transition at all).
struct FlashPeak {
    double perSecond = 0.0;
    double at = -1.0;
};

struct SectionReport {
    MusicMark mark;
    int32_t frames = 0;       // drawn in the section
    double seconds = 0.0;     // covered by them
    int32_t lumaP2 = 0;       // levels, over every pixel of the section's frames
    int32_t lumaMedian = 0;
    int32_t lumaP98 = 0;
    double contrast = 0.0;    // mean per-frame luma standard deviation, levels
    double saturation = 0.0;  // mean, 0–1
    double hue = -1.0;        // dominant hue, degrees; -1 grey
    double litShare = 0.0;    // mean share of the picture at LitLuma or above
    double letteringContrast = 1.0;  // mean of the frames' contrastRatio(p98, median)
    double stillShare = 0.0;  // of the section's time inside still stretches
    // Of the section's time, the frames whose dominant hue is in each family (HueFamilies, then grey).
    std::array<double, HueFamilyCount + 1> hueShares{};
    std::vector<Stretch> black, blown, white, still;  // clipped to the section
    int32_t pureBlackFrames = 0;
    FlashPeak flashes, redFlashes;
};

enum class CueMark : uint8_t {
    Marked,     // one change stands out in the window
    NotMarked,  // none does
    AtEdge,     // the window is not wholly inside the drawn span
};

struct CueOffset {
    std::string name;         // "section drop, hit drop"
    int32_t time = 0;         // MilliBeats
    CueMark mark = CueMark::AtEdge;
    double offsetMs = 0.0;    // the strongest change's frame time minus the cue's
    double peak = 0.0;        // that change (mean levels)
    // The strong change nearest the cue (a pickup before a cue can be the strongest): at least
    // NearShare of the strongest and standing out as it must. Its frame time minus the cue's.
    double nearestMs = 0.0;
    double nearest = 0.0;     // that change (mean levels)
    double typical = 0.0;     // the window's median change
};

// The title card: the frames from the title hit to the span's end.
struct TitleCardReport {
    int32_t frames = 0;       // 0: the span does not reach it
    int32_t letteringLuma = 0;  // brightest 2 % (levels), over every pixel of those frames
    int32_t groundLuma = 0;     // median
    double contrast = 1.0;      // contrastRatio of the two
};

struct ShowReport {
    double from = 0.0, to = 0.0;             // the span, seconds
    std::array<double, HueFamilyCount + 1> hueShares{};  // over the whole span, as per section
    std::vector<Stretch> white;              // white-out stretches over the whole span
    TitleCardReport title;
    std::vector<SectionReport> sections;     // those the span reaches, in order
    std::vector<CueOffset> cues;             // those inside the span, in order of time
    std::vector<Stretch> pureBlack, still;   // over the whole span
    std::vector<double> flashTransitions;    // seconds, opposing in turn
    std::vector<double> redTransitions;
    std::vector<double> flashesPerSecond;    // per frame: flashes in the second up to it
    std::vector<double> redFlashesPerSecond;
    FlashPeak flashes, redFlashes;           // over the whole span
};

// Analyses `frames` (in time order) of the span [frames.front().seconds, spanEnd).
ShowReport analyseShow(const std::vector<DrawnFrame>& frames, double spanEnd, const std::vector<MusicMark>& sections,
                       const std::vector<MusicMark>& hits);

// Transitions at the frames where a change passes the area rule, with a run of transitions the
// same way kept as its last one, so that the list alternates and any two neighbours are a flash.
std::vector<double> flashTransitions(const std::vector<DrawnFrame>& frames, bool red);

// The one-second window [t, t + 1) with the most transitions, among those starting at a
// transition inside [from, to).
FlashPeak worstSecond(const std::vector<double>& transitions, double from, double to);

// MilliBeats → seconds of the music.
double secondsOf(int32_t milliBeats);
