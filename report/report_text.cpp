/*
 * Words the finished analysis as a Markdown report, two CSV tables and a plain summary with a line
 * per section. The figures arrive measured; the code here selects, scales and formats them, and
 * joins adjoining flash frames into stretches. Small helpers word a hue, a peak or a set of
 * stretches, so the tables and the summary phrase them alike. The Markdown is built as independent
 * pieces that just read their input and are strung together at the end. The per-frame flash
 * figures must run parallel to the frames wherever both are read.
 */
#include "report/report_text.h"

#include "audio/clock.h"
#include "report/report_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Formats in two passes: the first measures the length, the second writes. Arguments follow
// printf's rules, so a std::string must be passed as `c_str()` and the types must match the
// pattern.
std::string format(const char* pattern, ...) {
    va_list arguments, again;
    va_start(arguments, pattern);
    // The measuring pass uses up its argument list, so the writing pass needs a copy taken
    // beforehand.
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, arguments);
    va_end(arguments);
    // The extra character makes room for the terminating zero, which is taken off again below. A
    // negative length, printf's sign of failure, counts as 0 and leaves an empty text.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, again);
    va_end(again);
    text.pop_back();
    return text;
}

double beatsOf(double seconds) { return audio::beatsOfSeconds(seconds); }

// 68, 209.5, 219.75: beats without trailing zeros.
std::string beats(int32_t milliBeats) {
    // 209500 becomes "209.500" and then "209.5"; 68000 loses its zeros down to "68." and then the
    // point. The point stops the trimming, so the last zero of beat 70 stays.
    std::string text = format("%.3f", milliBeats / 1000.0);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string hueText(double hue) { return hue < 0.0 ? "grey" : format("%.0f° %s", hue, hueWord(hue)); }

// Length in seconds of the longest stretch, 0 for an empty list. The first one wins a tie. `at`
// receives its start, and is left untouched when no stretch has any length, so callers set it
// beforehand.
double longest(const std::vector<Stretch>& stretches, double* at = nullptr) {
    double best = 0.0;
    for (const Stretch& s : stretches) {
        if (s.to - s.from > best) {
            best = s.to - s.from;
            if (at != nullptr) *at = s.from;
        }
    }
    return best;
}

// "none" or "1.50 b at beat 5.00": the longest of the stretches.
std::string longestText(const std::vector<Stretch>& stretches) {
    double at = 0.0;
    const double l = longest(stretches, &at);
    return l > 0.0 ? format("%.2f b at beat %.2f", beatsOf(l), beatsOf(at)) : "none";
}

// "none" or "2, longest 1.50 b at beat 5.00".
std::string stretchesText(const std::vector<Stretch>& stretches) {
    if (stretches.empty()) return "none";
    double at = 0.0;
    const double l = longest(stretches, &at);
    return format("%zu, longest %.2f b at beat %.2f", stretches.size(), beatsOf(l), beatsOf(at));
}

std::string peakText(const FlashPeak& peak) {
    // A negative time marks a peak that was never set, where there is no beat to name.
    if (peak.at < 0.0) return "0";
    return format("%.1f at beat %.2f%s", peak.perSecond, beatsOf(peak.at), peak.perSecond > FlashLimit ? " **over 3**" : "");
}

// "mint 62 %, blue 20 %, grey 10 %": the families holding at least 5 % of the time, largest first.
std::string familiesText(const std::array<double, HueFamilyCount + 1>& shares) {
    // Collects the indices rather than the shares, so that a family keeps its name through the
    // sorting.
    std::vector<int32_t> order;
    for (int32_t f = 0; f <= HueFamilyCount; ++f) {
        if (shares[static_cast<size_t>(f)] >= 0.05) order.push_back(f);
    }
    // Stable, so families with equal shares stay in the order of their numbers and the text is the
    // same on each run.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return shares[static_cast<size_t>(a)] > shares[static_cast<size_t>(b)];
    });
    std::string text;
    for (int32_t f : order) {
        if (!text.empty()) text += ", ";
        // The grey slot is named here, because the shares have one entry more than
        // `HueFamilyCount`. Families under 5 % were dropped, so the printed figures need not add
        // up to 100.
        text += format("%s %.0f %%", f == GreyFamily ? "grey" : HueFamilies[f].name, 100.0 * shares[static_cast<size_t>(f)]);
    }
    return text.empty() ? "–" : text;
}

// "red from 345°, orange from 15°, …".
std::string familyRanges() {
    std::string text;
    for (const HueFamily& f : HueFamilies) text += format("%s%s from %.0f°", text.empty() ? "" : ", ", f.name, f.from);
    return text;
}

std::string spanText(const Stretch& s) {
    return format("beat %.3f to %.3f (%.3f s to %.3f s)", beatsOf(s.from), beatsOf(s.to), s.from, s.to);
}

}  // namespace

// Words a cue's result for both the sync table and the section summaries. The sign is always
// printed: "+33 ms" is a picture change after the cue, "-33 ms" one before it.
std::string offsetText(const CueOffset& cue) {
    switch (cue.mark) {
        case CueMark::Marked: return format("%+.0f ms", cue.offsetMs);
        case CueMark::NotMarked: return "not marked";
        case CueMark::AtEdge: return "at the span's edge";
    }
    // Reached just for a value outside the enumerators above.
    return "";
}

namespace {

std::string opening(const ShowReport& show, size_t frameCount, const ReportSetting& setting) {
    std::string md = "# Show report\n\n";
    md += format("Beats %.2f to %.2f (%.2f s to %.2f s) drawn at %d × %d, %d frames a second and %d for %.1f beat "
                 "either side of each cue: %zu frames. ",
                 beatsOf(show.from), beatsOf(show.to), show.from, show.to, setting.width, setting.height, setting.fps,
                 CueRate, CueWindowBeats, frameCount);
    md += "Each frame shows the show at the time its music is heard, as a capture draws it (no lead). ";
    md += "Lighting maps: " + setting.lighting + ".\n\n";
    return md;
}

std::string pictureTable(const ShowReport& show) {
    std::string md = "## Picture per section\n\n"
                     "Luma in levels (0–255) over every pixel of the section's frames; contrast is the mean of the "
                     "frames' luma standard deviations.\n\n"
                     "| section | beats | frames | luma p2 | luma median | luma p98 | contrast | saturation | dominant hue |\n"
                     "|---|---|---:|---:|---:|---:|---:|---:|---|\n";
    for (const SectionReport& s : show.sections) {
        // The beats are those of the section's own mark, printed through `beats` without trailing
        // zeros, while the frame count tells how much of it was drawn.
        md += format("| %s | %s–%s | %d | %d | %d | %d | %.1f | %.2f | %s |\n", s.mark.name.c_str(),
                     beats(s.mark.start).c_str(), beats(s.mark.end).c_str(), s.frames, s.lumaP2, s.lumaMedian,
                     s.lumaP98, s.contrast, s.saturation, hueText(s.hue).c_str());
    }
    return md;
}

std::string stretchTable(const ShowReport& show) {
    std::string md = "\n## Stretches and flashes per section\n\n"
                     "Flashes per second in the section's worst one-second window (beat of its start); more than 3 "
                     "fails WCAG 2.3.1.\n\n"
                     "| section | black | blown out | longest still | pure black frames | flashes/s | red flashes/s |\n"
                     "|---|---|---|---|---:|---|---|\n";
    for (const SectionReport& s : show.sections) {
        // Black and blown out give the number of stretches and the longest; still gives the
        // longest alone. The peaks turn bold when they pass the limit.
        md += format("| %s | %s | %s | %s | %d | %s | %s |\n", s.mark.name.c_str(), stretchesText(s.black).c_str(),
                     stretchesText(s.blown).c_str(), longestText(s.still).c_str(), s.pureBlackFrames,
                     peakText(s.flashes).c_str(), peakText(s.redFlashes).c_str());
    }
    return md;
}

std::string lookTable(const ShowReport& show) {
    std::string md = "\n## What there is to look at per section\n\n"
                     "Lit area: the mean share of the picture at luma 64 or above. Lettering contrast: the frames' "
                     "mean contrast ratio of their brightest 2 % against their median, as text on a ground reads. "
                     "Still: the share of the section's time without visible change. Hue families: the share of its "
                     "time that each family is the frames' dominant hue.\n\n"
                     "| section | lit area | lettering contrast | still | longest still | near-black runs | white-outs | hue families |\n"
                     "|---|---:|---:|---:|---|---|---|---|\n";
    for (const SectionReport& s : show.sections) {
        // The shares are fractions from 0 to 1 and become per cent here. Black and still repeat
        // figures of the table before, so that this one can be read alone.
        md += format("| %s | %.0f %% | %.1f : 1 | %.0f %% | %s | %s | %s | %s |\n", s.mark.name.c_str(),
                     100.0 * s.litShare, s.letteringContrast, 100.0 * s.stillShare, longestText(s.still).c_str(),
                     stretchesText(s.black).c_str(), stretchesText(s.white).c_str(), familiesText(s.hueShares).c_str());
    }
    md += "\nOver the whole span: " + familiesText(show.hueShares) + ".\n";
    return md;
}

// "0.54", or "–" where there are too few rows to tell.
std::string rText(double r, int32_t rows) { return rows < 3 ? "–" : format("%.2f", r); }

std::string energyText(const EnergyReport& energy) {
    std::string md = format(
        "\n## The picture and the music's energy\n\n"
        "Loudness: the rendered track's K-weighted loudness over each beat or bar of %d beats (LUFS, ungated; "
        "silence counts as %.0f). Lit: the mean lit share; brightness: the mean luma (levels); change: the mean "
        "change from the frame before (levels). r: Pearson's correlation of the loudness with each figure, over "
        "the bars from the intro to the title card for the show and over the beats of each section; 1 is a "
        "picture whose energy rises and falls with the music. Every beat's row is in `energy.csv`.\n\n"
        "| over | rows | r lit | r brightness | r change |\n|---|---:|---:|---:|---:|\n",
        BarBeats, SilentLoudness);
    // Shared by the show's row and the sections' rows, so their columns cannot drift apart. The
    // row count also decides whether the three figures are printed or dashed.
    const auto row = [](const EnergyCorrelation& c) {
        return format("| %s | %d | %s | %s | %s |\n", c.name.c_str(), c.rows, rText(c.lit, c.rows).c_str(),
                      rText(c.brightness, c.rows).c_str(), rText(c.change, c.rows).c_str());
    };
    md += row(energy.show);
    for (const EnergyCorrelation& c : energy.sections) md += row(c);
    md += "\n| bar | loudness | lit | brightness | change |\n|---|---:|---:|---:|---:|\n";
    // The bars alone are listed, to keep the report short; the single beats go into `energyCsv`.
    for (const EnergyRow& r : energy.bars) {
        md += format("| %d–%d | %.1f | %.0f %% | %.0f | %.1f |\n", r.fromBeat, r.toBeat, r.loudness, 100.0 * r.lit,
                     r.brightness, r.change);
    }
    return md;
}

std::string titleCardText(const ShowReport& show) {
    std::string md = "\n## Title card\n\n";
    // Without frames the title's luma and contrast have nothing behind them, so they are not
    // printed.
    if (show.title.frames == 0) return md + "The span does not reach it.\n";
    return md + format("From the hit %s on (%d frames): lettering (brightest 2 %%) at luma %d on a ground (median) at "
                       "luma %d, a contrast of %.1f : 1.\n",
                       TitleHit, show.title.frames, show.title.letteringLuma, show.title.groundLuma, show.title.contrast);
}

std::string syncTable(const ShowReport& show) {
    // The thresholds in the text come from the constants, and their order must match the
    // placeholders. A literal per cent sign has to be doubled, because the text is a printf
    // pattern.
    std::string md = format("\n## Sync at the cues\n\n"
                            "The strongest picture change within %.1f beat of each section start and hit: its frame's "
                            "time minus the cue's (negative: the picture is early), measured at %d frames a second. A "
                            "change marks the cue when it is at least %.0f times the window's median change and at "
                            "least %.0f levels. A pickup before a cue can be the strongest change; the nearest strong "
                            "change is the one nearest the cue among those that stand out and reach %.0f %% of the "
                            "strongest.\n\n"
                            "| cue | beat | offset | change (levels) | window median | nearest strong change | its size |\n"
                            "|---|---:|---:|---:|---:|---:|---:|\n",
                            OffsetWindowBeats, CueRate, MarkRatio, MarkMinimum, 100.0 * NearShare);
    // The three branches each write seven cells, as the header demands, and dash those that the
    // cue's result does not support.
    for (const CueOffset& c : show.cues) {
        // Here the offset cell holds the words for the edge, and no measured change is shown.
        if (c.mark == CueMark::AtEdge) {
            md += format("| %s | %s | %s | – | – | – | – |\n", c.name.c_str(), beats(c.time).c_str(),
                         offsetText(c).c_str());
        } else if (c.mark == CueMark::NotMarked) {
            md += format("| %s | %s | %s | %.1f | %.1f | – | – |\n", c.name.c_str(), beats(c.time).c_str(),
                         offsetText(c).c_str(), c.peak, c.typical);
        } else {
            md += format("| %s | %s | %s | %.1f | %.1f | %+.0f ms | %.1f |\n", c.name.c_str(), beats(c.time).c_str(),
                         offsetText(c).c_str(), c.peak, c.typical, c.nearestMs, c.nearest);
        }
    }
    return md;
}

// Gives the worst second of both kinds, then the times at which a limit is passed. Frames over the
// limit that follow one another are joined, so a long passage takes one line.
std::string flashText(const ShowReport& show, const std::vector<DrawnFrame>& frames) {
    std::string md = "\n## Flashes\n\n";
    md += "- General flashes: worst second " + peakText(show.flashes) + ".\n";
    md += "- Red flashes: worst second " + peakText(show.redFlashes) + ".\n";
    std::vector<Stretch> over;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Exactly the limit still passes; one of the two kinds above it is enough.
        const bool high = show.flashesPerSecond[i] > FlashLimit || show.redFlashesPerSecond[i] > FlashLimit;
        if (!high) continue;
        // A frame lasts until the next one starts, and the last one until the end of the span.
        const double end = i + 1 < frames.size() ? frames[i + 1].seconds : show.to;
        // The stretch so far ends where this frame begins, so it is extended. With frames at 1.00,
        // 1.02 and 1.04 s and the first two over the limit, one stretch from 1.00 to 1.04 results.
        // A frame under the limit in between leaves a gap, and a new stretch starts.
        if (!over.empty() && std::abs(over.back().to - frames[i].seconds) < 1e-9) over.back().to = end;
        else over.push_back({frames[i].seconds, end});
    }
    if (over.empty()) md += "- No second holds more than 3 flashes.\n";
    for (const Stretch& s : over) md += "- More than 3 flashes in the second up to each frame from " + spanText(s) + ".\n";
    return md;
}

std::string blackAndStillText(const ShowReport& show) {
    std::string md = "\n## Pure black frames\n\n";
    if (show.pureBlack.empty()) md += "None.\n";
    for (const Stretch& s : show.pureBlack) md += "- " + spanText(s) + "\n";

    md += "\n## Still stretches of two beats or more\n\n";
    // The list can hold nothing but shorter stretches, so testing it for emptiness would not tell
    // whether a line was written.
    bool anyStill = false;
    for (const Stretch& s : show.still) {
        // The allowance keeps a stretch of exactly two beats that the conversion from seconds
        // leaves a hair short.
        if (beatsOf(s.to - s.from) < 2.0 - 1e-9) continue;
        md += format("- %.2f b: ", beatsOf(s.to - s.from)) + spanText(s) + "\n";
        anyStill = true;
    }
    if (!anyStill) md += "None.\n";
    return md;
}

// States the definitions with the constants' current values, so a changed threshold shows up in
// the report by itself. The arguments are matched to the placeholders by position: adding or
// moving a sentence means moving its arguments too. Shares are multiplied by 100 for the per cent
// figures.
std::string rulesText() {
    return format(
        "\n## How the figures are made\n\n"
        "- Luma: Rec. 709 weights on the sRGB bytes. Relative luminance: the same weights on the linearised "
        "channels (sRGB curve), 0–1.\n"
        "- Saturation: HSV saturation, (max − min) / max, taken as 0 where the brightest channel is below %d (too "
        "dark to show a colour). Dominant hue: a 10° histogram of the other pixels' hues weighted by their "
        "saturation; grey when it holds less than a hundredth of the pixels' worth.\n"
        "- Black: %.0f %% of the pixels at luma %d or below. Pure black: every pixel (0, 0, 0). Blown out: "
        "%.0f %% of the pixels at luma %d or above; a white-out: %.0f %% of them. Lit: luma %d or above. "
        "Contrast ratio: (L1 + 0.05) / (L2 + 0.05) of two luma levels' relative luminances. Hue families by "
        "the dominant hue's degrees: %s. Still: fewer than %.1f %% of the pixels change by more than "
        "%d levels in a channel from the frame before.\n"
        "- Flash transition (WCAG 2.3.1): a pixel's relative luminance changes by %.2f or more with the darker "
        "state below %.2f; red: a pixel saturated red (R / (R + G + B) ≥ %.1f, linear) in either frame whose "
        "max(0, (R − G − B) × 320) changes by more than %.0f. A frame-to-frame change is a transition when such "
        "pixels, all the same way, cover %.0f %% of the picture or more (the area rule used here: a quarter of the "
        "screen, in place of 0.006 sr in a 10° field). Transitions the same way in a row count once; a flash is "
        "two opposing transitions, so flashes in a second are half its transitions.\n"
        "- Each frame stands for the time until the next one in the figures per section.\n",
        ColourFloor, 100.0 * NearBlackShare, NearBlackLuma, 100.0 * BlownShare, BlownLuma, 100.0 * WhiteOutShare,
        LitLuma, familyRanges().c_str(), 100.0 * StillShare,
        VisibleChange, FlashDelta, FlashDarkLimit, RedShare, RedDelta, 100.0 * FlashArea);
}

}  // namespace

std::string reportMarkdown(const ShowReport& show, const EnergyReport& energy, const std::vector<DrawnFrame>& frames,
                           const ReportSetting& setting) {
    // The order here is the order of the report's chapters. The opening must come first, as it
    // carries the document's heading; the later pieces from the stretches on bring their own blank
    // line before theirs.
    return opening(show, frames.size(), setting) + pictureTable(show) + stretchTable(show) + lookTable(show) +
           energyText(energy) + titleCardText(show) + syncTable(show) + flashText(show, frames) +
           blackAndStillText(show) + rulesText();
}

// Beats and bars share one table, told apart by the first column. They cover the same music, so a
// reader who sums or averages must pick one kind. The lit share stays a fraction here, where the
// report prints per cent.
std::string energyCsv(const EnergyReport& energy) {
    std::string csv = "span,from_beat,to_beat,loudness_lufs,lit_share,brightness,change\n";
    for (const EnergyRow& r : energy.beats) {
        csv += format("beat,%d,%d,%.2f,%.3f,%.2f,%.2f\n", r.fromBeat, r.toBeat, r.loudness, r.lit, r.brightness, r.change);
    }
    for (const EnergyRow& r : energy.bars) {
        csv += format("bar,%d,%d,%.2f,%.3f,%.2f,%.2f\n", r.fromBeat, r.toBeat, r.loudness, r.lit, r.brightness, r.change);
    }
    return csv;
}

// One row per frame, numbered from 0, with the columns in the header's order; a new column has to
// be added in the header, the pattern and the arguments alike. Yes-or-no measures are written as 1
// and 0.
std::string framesCsv(const ShowReport& show, const std::vector<DrawnFrame>& frames) {
    std::string csv = "frame,seconds,beats,luma_mean,luma_std,luma_p2,luma_p98,saturation,hue,change,flash,red_flash,"
                      "flashes_per_s,red_flashes_per_s,near_black,pure_black,blown_out,still,lit_share,lettering_contrast,"
                      "white_out\n";
    for (size_t i = 0; i < frames.size(); ++i) {
        const DrawnFrame& f = frames[i];
        const FrameMeasures& m = f.m;
        csv += format("%zu,%.4f,%.3f,%.2f,%.2f,%d,%d,%.3f,%.0f,%.2f,%d,%d,%.1f,%.1f,%d,%d,%d,%d,%.3f,%.2f,%d\n", i, f.seconds,
                      f.time / 1000.0, m.lumaMean, m.lumaStd, m.lumaP2, m.lumaP98, m.saturation, m.hue, m.change,
                      m.flash, m.redFlash, show.flashesPerSecond[i], show.redFlashesPerSecond[i], m.nearBlack ? 1 : 0,
                      m.pureBlack ? 1 : 0, m.blownOut ? 1 : 0, m.still ? 1 : 0, m.litShare, m.letteringContrast,
                      m.whiteOut ? 1 : 0);
    }
    return csv;
}

std::string sectionSummaries(const ShowReport& show) {
    std::string text;
    for (const SectionReport& s : show.sections) {
        // Stays when no cue carries the section's start time, as the loop below then finds
        // nothing.
        std::string offset = "before the span";
        for (const CueOffset& c : show.cues) {
            // Cues are matched by their exact time in thousandths of a beat, not by name. Where
            // several share that time, the last one in the list supplies the text.
            if (c.time != s.mark.start) continue;
            offset = offsetText(c);
            // The nearest strong change is added just when it is a different one from the
            // strongest, which the offset already tells.
            if (c.mark == CueMark::Marked && c.nearestMs != c.offsetMs) offset += format(" (nearest strong %+.0f ms)", c.nearestMs);
        }
        // The fixed widths line the sections up under one another in a plain terminal; a longer
        // name pushes its own line out but is not cut. Stretches are given in beats, with 0.00b
        // where there is none.
        text += format("%-13s %7s-%-7s luma %3d/%3d/%3d  contrast %5.1f  saturation %.2f %-13s  black %.2fb  "
                       "blown %.2fb  still %.2fb (%.0f%%)  lit %.0f%%  flashes %.1f/s  red %.1f/s  start %s\n",
                       s.mark.name.c_str(), beats(s.mark.start).c_str(), beats(s.mark.end).c_str(), s.lumaP2,
                       s.lumaMedian, s.lumaP98, s.contrast, s.saturation, hueText(s.hue).c_str(),
                       beatsOf(longest(s.black)), beatsOf(longest(s.blown)), beatsOf(longest(s.still)), 100.0 * s.stillShare, 100.0 * s.litShare,
                       s.flashes.perSecond, s.redFlashes.perSecond, offset.c_str());
    }
    return text;
}
