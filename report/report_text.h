// The show report's text: report.md (tables per section, the music's energy against the
// picture's, the cues' offsets, the rules used), frames.csv (one row per drawn frame), energy.csv
// (one row per beat and per bar) and the one-line summaries for stdout.
#pragma once

#include "report/report_analysis.h"
#include "report/report_energy.h"

#include <cstdint>
#include <string>
#include <vector>

// How the frames were drawn, for the report's opening lines.
struct ReportSetting {
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;             // base rate; CueRate around the cues
    std::string lighting;        // where the lighting maps came from ("read from the cache", ...)
};

std::string reportMarkdown(const ShowReport& show, const EnergyReport& energy, const std::vector<DrawnFrame>& frames,
                           const ReportSetting& setting);

// energy.csv: the loudness and the picture's energy per beat, then per bar.
std::string energyCsv(const EnergyReport& energy);

std::string framesCsv(const ShowReport& show, const std::vector<DrawnFrame>& frames);

// One line per section, ending in '\n'.
std::string sectionSummaries(const ShowReport& show);

// "+17 ms", "not marked", "at the span's edge".
std::string offsetText(const CueOffset& cue);
