// Whether the picture follows the music's energy: per beat and per bar of four beats, the music's
// loudness (from the rendered track) beside the picture's energy (lit share, brightness, change),
// and how far they go together (Pearson correlation) over the show and within each section. Pure:
// it takes the drawn frames' measures and the loudness of each beat as data.
#pragma once

#include "report/report_analysis.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t BarBeats = 4;
constexpr double SilentLoudness = -70.0;  // LUFS: quieter beats count as this (the meters' absolute gate)

// One beat or bar: the music's loudness over it and the picture's energy over the frames that
// show it, each frame weighing the time it stands for.
struct EnergyRow {
    int32_t fromBeat = 0;
    int32_t toBeat = 0;
    double loudness = SilentLoudness;  // LUFS, K-weighted and ungated over the beats
    double lit = 0.0;                  // mean share of the picture at LitLuma or above
    double brightness = 0.0;           // mean luma, levels
    double change = 0.0;               // mean change from the frame before, levels
};

// Pearson correlation of the loudness with each figure over `rows` rows; 0 where either side does
// not vary (or fewer than 3 rows).
struct EnergyCorrelation {
    std::string name;
    int32_t rows = 0;
    double lit = 0.0;
    double brightness = 0.0;
    double change = 0.0;
};

struct EnergyReport {
    std::vector<EnergyRow> beats;  // the whole beats inside the span
    std::vector<EnergyRow> bars;   // the whole bars (from beat 0, every BarBeats) inside the span
    // Over the bars from the end of the first section (the count-in) to the title hit: the music
    // the show dances to, without the black before it and the card after it.
    EnergyCorrelation show;
    std::vector<EnergyCorrelation> sections;  // over the beats of each section the span holds whole
};

// `beatLoudness[b]` is the loudness of beat b of the track (LUFS, -inf for silence); beats past
// its end count as silent.
EnergyReport analyseEnergy(const std::vector<DrawnFrame>& frames, double spanEnd, const std::vector<double>& beatLoudness,
                           const std::vector<MusicMark>& sections, const std::vector<MusicMark>& hits);

// Pearson's r of two equally long series; 0 when either is constant or there are fewer than 3.
double correlation(const std::vector<double>& a, const std::vector<double>& b);
