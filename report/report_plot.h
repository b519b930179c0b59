// The show report's plot: lanes over the span's time (luma mean in its p2–p98 band, contrast,
// saturation, the dominant hue as a strip of colour, flashes per second against the limit of 3, the
// music's loudness and the picture's energy per beat),
// with the music's sections labelled along the top and its hits along the bottom, in the pixel font.
#pragma once

#include "base/pixel_font.h"
#include "report/report_analysis.h"
#include "report/report_energy.h"

#include <cstdint>
#include <vector>

struct Plot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // rows from the top
};

Plot drawReportPlot(const ShowReport& show, const EnergyReport& energy, const std::vector<DrawnFrame>& frames,
                    const std::vector<MusicMark>& sections, const std::vector<MusicMark>& hits,
                    const images::PixelFont& font);
