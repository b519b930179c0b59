/*
 * Turns the measured frames of a show, in time order, into its report. A frame counts as lasting
 * until the next one's time, and spanEnd closes the last. analyseShow first finds the show-wide
 * runs and flash transitions, because the section figures clip and count from those lists.
 * Sections then average their own frames weighted by duration, and the show's hue shares are
 * combined from the sections. Finally the title card is measured, and section starts and hits are
 * matched with the strongest picture changes around them.
 */
#include "report/report_analysis.h"

#include "audio/clock.h"

#include <algorithm>
#include <cmath>

namespace {

// Runs of frames with a flag: each from its first frame to the frame after its last.
template <typename Flag>
std::vector<Stretch> runsOf(const std::vector<DrawnFrame>& frames, double spanEnd, Flag flag) {
    std::vector<Stretch> runs;
    for (size_t i = 0; i < frames.size();) {
        if (!flag(frames[i].m)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < frames.size() && flag(frames[j].m)) ++j;
        // With frames at 0, 1, 2 and 3 s and the flag set at 1 and 2, the run is 1 to 3. A run
        // that reaches the last frame has no following frame, so it ends at spanEnd.
        runs.push_back({frames[i].seconds, j < frames.size() ? frames[j].seconds : spanEnd});
        i = j;
    }
    return runs;
}

// Still stretches: a run of frames without visible change shows the picture of the frame before it.
std::vector<Stretch> stillStretches(const std::vector<DrawnFrame>& frames, double spanEnd) {
    std::vector<Stretch> runs;
    // Starting at 1 keeps frames[i - 1] valid below; the first frame has nothing to be still
    // against.
    for (size_t i = 1; i < frames.size();) {
        if (!frames[i].m.still) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < frames.size() && frames[j].m.still) ++j;
        runs.push_back({frames[i - 1].seconds, j < frames.size() ? frames[j].seconds : spanEnd});
        i = j;
    }
    return runs;
}

std::vector<Stretch> clipped(const std::vector<Stretch>& stretches, double from, double to) {
    std::vector<Stretch> inside;
    for (const Stretch& s : stretches) {
        const Stretch c{std::max(s.from, from), std::min(s.to, to)};
        // Stretches that merely touch the range come out empty and are dropped.
        if (c.to > c.from) inside.push_back(c);
    }
    return inside;
}

int32_t transitionsIn(const std::vector<double>& transitions, double from, double to) {
    // Counts the sorted times in [from, to) by binary search. Both bounds are shifted down by the
    // same tiny amount, so a time equal to a bound up to rounding falls in the range that starts
    // there, not the one that ends there.
    return static_cast<int32_t>(std::lower_bound(transitions.begin(), transitions.end(), to - 1e-9) -
                                std::lower_bound(transitions.begin(), transitions.end(), from - 1e-9));
}

// Takes a copy because nth_element reorders it. An even count gives the upper of the two middle
// values: 3 for {1, 2, 3, 4}.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    return values[middle];
}

// Each pixel was counted in one luma bin, so the bins sum to the picture's size.
double pixelsOf(const FrameMeasures& m) {
    double pixels = 0.0;
    for (uint32_t count : m.lumaHistogram) pixels += count;
    return pixels;
}

// Adds a frame's luma histogram, as shares of its pixels times `weight`.
void addLuma(std::array<double, 256>& luma, const FrameMeasures& m, double pixels, double weight) {
    // Working in shares lets pictures of different sizes weigh the same.
    for (size_t level = 0; level < 256; ++level) luma[level] += weight * m.lumaHistogram[level] / pixels;
}

SectionReport sectionFigures(const MusicMark& mark, const std::vector<DrawnFrame>& frames, double spanEnd,
                             const ShowReport& show) {
    SectionReport s;
    s.mark = mark;
    std::array<double, 256> luma{};
    std::array<float, HueBins> hues{};
    double weight = 0.0, contrast = 0.0, saturation = 0.0, lit = 0.0, lettering = 0.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const DrawnFrame& f = frames[i];
        // Membership goes by timeline time and is half-open, so a frame on a border belongs to the
        // later section. Averages below are weighted in seconds, which keeps unevenly spaced
        // frames from distorting them.
        if (f.time < mark.start || f.time >= mark.end) continue;
        const double duration = (i + 1 < frames.size() ? frames[i + 1].seconds : spanEnd) - f.seconds;
        const double pixels = pixelsOf(f.m);
        if (duration <= 0.0 || pixels <= 0.0) continue;
        ++s.frames;
        s.pureBlackFrames += f.m.pureBlack ? 1 : 0;
        weight += duration;
        contrast += duration * f.m.lumaStd;
        saturation += duration * f.m.saturation;
        lit += duration * f.m.litShare;
        lettering += duration * f.m.letteringContrast;
        s.hueShares[static_cast<size_t>(hueFamily(f.m.hue))] += duration;
        addLuma(luma, f.m, pixels, duration);
        // Divided by pixels, the bins can sum to at most the section's seconds, which is the scale
        // the 0.01 × weight minimum below relies on.
        for (size_t bin = 0; bin < hues.size(); ++bin) hues[bin] += static_cast<float>(duration * f.m.hueWeights[bin] / pixels);
    }
    // No usable frame: returns before the divisions, with a frame count that makes analyseShow
    // leave the section out.
    if (weight <= 0.0) return s;
    s.seconds = weight;
    s.lumaP2 = histogramLevel(luma, 0.02);
    s.lumaMedian = histogramLevel(luma, 0.50);
    s.lumaP98 = histogramLevel(luma, 0.98);
    s.contrast = contrast / weight;
    s.saturation = saturation / weight;
    s.hue = dominantHue(hues, 0.01 * weight);
    s.litShare = lit / weight;
    s.letteringContrast = lettering / weight;
    for (double& share : s.hueShares) share /= weight;
    const double from = secondsOf(mark.start), to = secondsOf(mark.end);
    // Runs are found over all frames and clipped afterwards, so one that crosses a border
    // contributes its part to both sections.
    s.black = clipped(runsOf(frames, spanEnd, [](const FrameMeasures& m) { return m.nearBlack; }), from, to);
    s.blown = clipped(runsOf(frames, spanEnd, [](const FrameMeasures& m) { return m.blownOut; }), from, to);
    s.white = clipped(show.white, from, to);
    s.still = clipped(show.still, from, to);
    for (const Stretch& still : s.still) s.stillShare += (still.to - still.from) / weight;
    s.flashes = worstSecond(show.flashTransitions, from, to);
    s.redFlashes = worstSecond(show.redTransitions, from, to);
    return s;
}

// Pools every frame from `start` to the end of the list into one histogram, with equal weight per
// frame rather than by duration. The brightest 2 % stands for the lettering and the median for the
// ground.
TitleCardReport titleCard(int32_t start, const std::vector<DrawnFrame>& frames) {
    TitleCardReport title;
    std::array<double, 256> luma{};
    for (const DrawnFrame& f : frames) {
        const double pixels = pixelsOf(f.m);
        if (f.time < start || pixels <= 0.0) continue;
        ++title.frames;
        addLuma(luma, f.m, pixels, 1.0);
    }
    if (title.frames == 0) return title;
    title.letteringLuma = histogramLevel(luma, 0.98);
    title.groundLuma = histogramLevel(luma, 0.50);
    title.contrast = contrastRatio(title.letteringLuma, title.groundLuma);
    return title;
}

CueOffset offsetAt(const std::string& name, int32_t time, const std::vector<DrawnFrame>& frames) {
    CueOffset cue;
    cue.name = name;
    cue.time = time;
    const double at = secondsOf(time);
    const double window = audio::secondsOfBeats(OffsetWindowBeats);
    // A window not wholly covered by frames returns the cue with just its name and time, since a
    // peak found in part of it could mislead.
    if (frames.size() < 2 || at - window < frames.front().seconds - 1e-6 || at + window > frames.back().seconds + 1e-6) {
        return cue;
    }
    std::vector<double> changes;
    const DrawnFrame* strongest = nullptr;
    // Starts at 1 because the first frame has no change to measure. The strict comparison below
    // keeps the earliest of equally strong frames.
    for (size_t i = 1; i < frames.size(); ++i) {
        const DrawnFrame& f = frames[i];
        if (std::abs(f.seconds - at) > window + 1e-9) continue;
        changes.push_back(f.m.change);
        if (strongest == nullptr || f.m.change > strongest->m.change) strongest = &f;
    }
    if (strongest == nullptr) return cue;
    cue.peak = strongest->m.change;
    cue.typical = median(changes);
    // Positive when the picture changes after the cue, negative when before.
    cue.offsetMs = 1000.0 * (strongest->seconds - at);
    // The lambda reads cue.typical by reference, so it must not be called before the median is
    // stored. A change has to pass both an absolute floor and a multiple of the window's typical
    // change.
    const auto standsOut = [&](double change) { return change >= MarkMinimum && change >= MarkRatio * cue.typical; };
    cue.mark = standsOut(cue.peak) ? CueMark::Marked : CueMark::NotMarked;
    // Begins at the strongest frame and moves only to a closer one that also stands out and comes
    // near the peak's strength. When nothing stands out, the nearest therefore equals the
    // strongest.
    const DrawnFrame* nearest = strongest;
    for (size_t i = 1; i < frames.size(); ++i) {
        const DrawnFrame& f = frames[i];
        if (std::abs(f.seconds - at) > window + 1e-9 || !standsOut(f.m.change) || f.m.change < NearShare * cue.peak) continue;
        if (std::abs(f.seconds - at) < std::abs(nearest->seconds - at) - 1e-9) nearest = &f;
    }
    cue.nearestMs = 1000.0 * (nearest->seconds - at);
    cue.nearest = nearest->m.change;
    return cue;
}

}  // namespace

double secondsOf(int32_t milliBeats) { return audio::secondsOfMilliBeats(milliBeats); }

std::vector<double> flashTransitions(const std::vector<DrawnFrame>& frames, bool red) {
    std::vector<double> times;
    int8_t last = 0;
    for (const DrawnFrame& f : frames) {
        const int8_t way = red ? f.m.redFlash : f.m.flash;
        if (way == 0) continue;
        // Steps in the same direction merge into one transition, dated at the latest of them: up
        // at 1.0, up at 1.1 and down at 1.3 give {1.1, 1.3}. `last` starts at 0, so back() is
        // never reached on an empty list.
        if (way == last) times.back() = f.seconds;
        else times.push_back(f.seconds);
        last = way;
    }
    return times;
}

FlashPeak worstSecond(const std::vector<double>& transitions, double from, double to) {
    FlashPeak peak;
    for (double t : transitions) {
        if (t < from - 1e-9 || t >= to - 1e-9) continue;
        // Trying the seconds that begin at a transition is enough, as the fullest second can be
        // slid forward to start on one. Two opposing transitions make one flash, so four within a
        // second give 2.
        const double flashes = transitionsIn(transitions, t, t + 1.0) / 2.0;
        if (flashes > peak.perSecond || peak.at < 0.0) peak = {flashes, t};
    }
    return peak;
}

ShowReport analyseShow(const std::vector<DrawnFrame>& frames, double spanEnd, const std::vector<MusicMark>& sections,
                       const std::vector<MusicMark>& hits) {
    ShowReport show;
    if (frames.empty()) return show;
    show.from = frames.front().seconds;
    show.to = spanEnd;
    show.pureBlack = runsOf(frames, spanEnd, [](const FrameMeasures& m) { return m.pureBlack; });
    show.still = stillStretches(frames, spanEnd);
    show.white = runsOf(frames, spanEnd, [](const FrameMeasures& m) { return m.whiteOut; });
    show.flashTransitions = flashTransitions(frames, false);
    show.redTransitions = flashTransitions(frames, true);
    // Adds one entry per frame to both lists, so they share the frames' indices. The small shifts
    // turn the half-open count into one that leaves out the time exactly a second earlier and
    // takes in the frame's own.
    for (const DrawnFrame& f : frames) {
        // The second up to and including this frame.
        show.flashesPerSecond.push_back(transitionsIn(show.flashTransitions, f.seconds - 1.0 + 1e-6, f.seconds + 1e-6) / 2.0);
        show.redFlashesPerSecond.push_back(transitionsIn(show.redTransitions, f.seconds - 1.0 + 1e-6, f.seconds + 1e-6) / 2.0);
    }
    show.flashes = worstSecond(show.flashTransitions, show.from, show.to);
    show.redFlashes = worstSecond(show.redTransitions, show.from, show.to);

    const int32_t firstTime = frames.front().time, lastTime = frames.back().time;
    for (const MusicMark& section : sections) {
        // Skips sections wholly outside the drawn frames, as when just part of the show was drawn.
        if (section.end <= firstTime || section.start > lastTime) continue;
        SectionReport s = sectionFigures(section, frames, spanEnd, show);
        if (s.frames > 0) show.sections.push_back(std::move(s));
    }

    double seconds = 0.0;
    for (const SectionReport& s : show.sections) {
        // Multiplying by the seconds undoes each section's own division, so long sections weigh
        // more: a share of 0.5 over 10 s and 0.1 over 30 s give (5 + 3) / 40 = 0.2.
        for (size_t f = 0; f < s.hueShares.size(); ++f) show.hueShares[f] += s.hueShares[f] * s.seconds;
        seconds += s.seconds;
    }
    if (seconds > 0.0) {
        for (double& share : show.hueShares) share /= seconds;
    }
    for (const MusicMark& h : hits) {
        if (h.name == TitleHit) show.title = titleCard(h.start, frames);
    }

    // Cues: section starts and hits, one row per time.
    std::vector<std::pair<int32_t, std::string>> cues;
    for (const MusicMark& s : sections) cues.push_back({s.start, "section " + s.name});
    for (const MusicMark& h : hits) cues.push_back({h.start, "hit " + h.name});
    // Stability keeps sections ahead of hits at the same time, which fixes the order of the names
    // joined below.
    std::stable_sort(cues.begin(), cues.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < cues.size();) {
        std::string name = cues[i].second;
        size_t j = i + 1;
        // Cues at one time become a single row such as "section A, hit B", and j ends at the next
        // different time.
        for (; j < cues.size() && cues[j].first == cues[i].first; ++j) name += ", " + cues[j].second;
        const double at = secondsOf(cues[i].first);
        // Cues outside the drawn span get no row; one exactly at the end counts as outside.
        if (at >= show.from - 1e-9 && at < show.to - 1e-9) show.cues.push_back(offsetAt(name, cues[i].first, frames));
        i = j;
    }
    return show;
}
