/*
 * Turns the drawn frames' measures and the loudness of each beat into rows per beat and per bar,
 * then correlates the loudness with the picture's figures. analyseEnergy builds both sets of rows
 * first; the bars feed the correlation over the show, the beats those of the sections. Beat
 * numbers tie the two sides together: they index the loudness table directly and are converted to
 * seconds to find the frames overlapping a row. No state is kept between calls.
 */
#include "report/report_energy.h"

#include "audio/clock.h"

#include <algorithm>
#include <cmath>

namespace {

double secondsOfBeat(int32_t beat) { return audio::secondsOfBeats(beat); }

// Beats outside the table and values that are not finite count as SilentLoudness, so one silent
// beat cannot make a mean or a correlation infinite.
double loudnessOfBeat(const std::vector<double>& beatLoudness, int32_t beat) {
    if (beat < 0 || static_cast<size_t>(beat) >= beatLoudness.size()) return SilentLoudness;
    const double l = beatLoudness[static_cast<size_t>(beat)];
    return std::isfinite(l) ? std::max(l, SilentLoudness) : SilentLoudness;
}

// The loudness of beats [from, to): the mean of their powers, as one meter reading over them.
double loudnessOver(const std::vector<double>& beatLoudness, int32_t from, int32_t to) {
    // Decibels are averaged as powers: beats at -10 and -20 give (0.1 + 0.01) / 2 = 0.055, about
    // -12.6 rather than -15.
    double power = 0.0;
    for (int32_t b = from; b < to; ++b) power += std::pow(10.0, loudnessOfBeat(beatLoudness, b) / 10.0);
    return std::max(SilentLoudness, 10.0 * std::log10(power / std::max(1, to - from)));
}

// The picture's figures over [from, to) seconds, each frame weighing its overlap with it.
EnergyRow rowOf(const std::vector<DrawnFrame>& frames, double spanEnd, const std::vector<double>& beatLoudness,
                int32_t fromBeat, int32_t toBeat) {
    EnergyRow row;
    row.fromBeat = fromBeat;
    row.toBeat = toBeat;
    row.loudness = loudnessOver(beatLoudness, fromBeat, toBeat);
    const double from = secondsOfBeat(fromBeat), to = secondsOfBeat(toBeat);
    double weight = 0.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double end = i + 1 < frames.size() ? frames[i + 1].seconds : spanEnd;
        // A frame lasting from 1.0 to 1.5 s weighs 0.3 in a row from 1.2 to 1.7 s; without overlap
        // the result is zero or negative and the frame is skipped.
        const double w = std::min(end, to) - std::max(frames[i].seconds, from);
        if (w <= 0.0) continue;
        row.lit += w * frames[i].m.litShare;
        row.brightness += w * frames[i].m.lumaMean;
        row.change += w * frames[i].m.change;
        weight += w;
    }
    if (weight > 0.0) row.lit /= weight, row.brightness /= weight, row.change /= weight;
    return row;
}

// Rows of `beats` beats from beat 0 that the span [from, to) holds whole.
std::vector<EnergyRow> rowsOf(const std::vector<DrawnFrame>& frames, double from, double to,
                              const std::vector<double>& beatLoudness, int32_t beats) {
    std::vector<EnergyRow> rows;
    const double perRow = secondsOfBeat(beats);
    // The first row starts at or after the span's start: were a bar 2 s, a span from 3 s would
    // begin at bar 2, beat 8. The tolerance keeps a span starting exactly on a boundary from
    // losing that row to rounding.
    for (auto b = static_cast<int32_t>(std::ceil(from / perRow - 1e-9)) * beats; secondsOfBeat(b + beats) <= to + 1e-9;
         b += beats) {
        rows.push_back(rowOf(frames, to, beatLoudness, b, b + beats));
    }
    return rows;
}

EnergyCorrelation correlate(const std::string& name, const std::vector<EnergyRow>& rows, double fromBeat, double toBeat) {
    std::vector<double> loudness, lit, brightness, change;
    for (const EnergyRow& r : rows) {
        if (r.fromBeat < fromBeat - 1e-9 || r.toBeat > toBeat + 1e-9) continue;
        loudness.push_back(r.loudness);
        lit.push_back(r.lit);
        brightness.push_back(r.brightness);
        change.push_back(r.change);
    }
    return {name, static_cast<int32_t>(loudness.size()), correlation(loudness, lit), correlation(loudness, brightness),
            correlation(loudness, change)};
}

}  // namespace

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    // Two points always lie on a line, so r would say nothing.
    if (n < 3) return 0.0;
    double meanA = 0.0, meanB = 0.0;
    for (size_t i = 0; i < n; ++i) meanA += a[i], meanB += b[i];
    meanA /= static_cast<double>(n), meanB /= static_cast<double>(n);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return aa > 1e-12 && bb > 1e-12 ? ab / std::sqrt(aa * bb) : 0.0;
}

EnergyReport analyseEnergy(const std::vector<DrawnFrame>& frames, double spanEnd, const std::vector<double>& beatLoudness,
                           const std::vector<MusicMark>& sections, const std::vector<MusicMark>& hits) {
    EnergyReport energy;
    if (frames.empty()) return energy;
    const double from = frames.front().seconds;
    energy.beats = rowsOf(frames, from, spanEnd, beatLoudness, 1);
    energy.bars = rowsOf(frames, from, spanEnd, beatLoudness, BarBeats);

    // These limits are in beats, MilliBeats / 1000; without a title hit the end stays open.
    double showFrom = 0.0, showTo = 1e9;
    if (!sections.empty()) showFrom = sections.front().end / 1000.0;
    for (const MusicMark& h : hits) {
        if (h.name == TitleHit) showTo = h.start / 1000.0;
    }
    energy.show = correlate("the show", energy.bars, showFrom, showTo);
    for (const MusicMark& s : sections) {
        const double start = s.start / 1000.0, end = s.end / 1000.0;
        // A section that the span cuts is left out whole, not correlated over the part shown.
        if (secondsOf(s.start) < from - 1e-9 || secondsOf(s.end) > spanEnd + 1e-9) continue;
        energy.sections.push_back(correlate(s.name, energy.beats, start, end));
    }
    return energy;
}
