// What the show report measures in one drawn picture, and in its change from the picture before.
// Pure arithmetic on 8-bit sRGB pixels, so it is tested on made-up pictures without GL.
//
// Luma is Rec. 709's weighted sum of the sRGB bytes (0–255, the "levels" below); relative
// luminance is the same weights on the linearised channels (0–1), as the flash rules want it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int32_t HueBins = 36;  // 10° each; bin k holds hues [10k, 10k + 10)

// Thresholds of the per-frame flags, in levels and fractions of the picture.
constexpr int32_t NearBlackLuma = 16;          // video black: at or below reads as black
constexpr double NearBlackShare = 0.99;        // of the pixels, for a frame to count as black
constexpr int32_t BlownLuma = 250;             // at or above: clipped white
constexpr double BlownShare = 0.25;            // of the pixels, for a frame to count as blown out
constexpr double WhiteOutShare = 0.90;         // of the pixels at BlownLuma or above: the whole frame white
constexpr int32_t LitLuma = 64;                // at or above: a lit part of the picture, something to look at
constexpr int32_t VisibleChange = 8;           // a channel moving more than this is seen to move
constexpr double StillShare = 0.005;           // fewer pixels than this moving: no visible change
constexpr int32_t ColourFloor = 32;            // darker pixels (max channel) show no colour
constexpr double FlashDelta = 0.10;            // relative luminance change of a flash transition
constexpr double FlashDarkLimit = 0.80;        // the darker state of a flash lies below this
constexpr double FlashArea = 0.25;             // of the picture, for a change to be a transition
constexpr double RedShare = 0.80;              // R / (R + G + B), linear: saturated red
constexpr double RedDelta = 20.0;              // change of max(0, (R − G − B) × 320)

// One 8-bit RGBA picture (sRGB; row order does not matter to any measure).
struct PictureView {
    const uint8_t* rgba = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

struct FrameMeasures {
    std::array<uint32_t, 256> lumaHistogram{};  // pixels per luma level
    double lumaMean = 0.0;                       // levels
    double lumaStd = 0.0;                        // levels, over the pixels of the frame
    int32_t lumaP2 = 0;                          // level that the darkest 2 % of pixels reach
    int32_t lumaMedian = 0;                      // level that half the pixels reach
    int32_t lumaP98 = 0;                         // level that the brightest 2 % of pixels reach
    double litShare = 0.0;                       // of the pixels at LitLuma or above
    double letteringContrast = 1.0;              // contrastRatio(lumaP98, lumaMedian)
    double saturation = 0.0;                     // mean HSV saturation, 0–1; 0 below ColourFloor
    std::array<float, HueBins> hueWeights{};     // saturation summed per hue bin (coloured pixels)
    double hue = -1.0;                           // dominant hue in degrees; -1: no colour to speak of
    bool nearBlack = false;                      // NearBlackShare of the pixels at or below NearBlackLuma
    bool pureBlack = false;                      // every pixel (0, 0, 0)
    bool blownOut = false;                       // BlownShare of the pixels at or above BlownLuma
    bool whiteOut = false;                       // WhiteOutShare of them: a white frame

    // The change from the picture before; zero and false for the first frame.
    double change = 0.0;       // mean absolute difference over pixels and channels, levels
    bool still = false;        // fewer than StillShare of the pixels moved visibly
    double flashUp = 0.0;      // share of the picture brightening by a flash transition
    double flashDown = 0.0;    // share darkening by one
    double redUp = 0.0;        // the same for saturated-red transitions
    double redDown = 0.0;
    int8_t flash = 0;          // +1 a brightening transition of FlashArea or more, −1 darkening, 0 none
    int8_t redFlash = 0;       // the same for red
};

// Measures `now`; `before`, when given, is the previous frame at the same size.
FrameMeasures measureFrame(PictureView now, const PictureView* before);

// The level below which `fraction` of the histogram's weight lies: the smallest level whose
// cumulative weight reaches it. 0 for an empty histogram.
template <typename T>
int32_t histogramLevel(const std::array<T, 256>& histogram, double fraction) {
    double total = 0.0;
    for (T count : histogram) total += static_cast<double>(count);
    if (total <= 0.0) return 0;
    double sum = 0.0;
    for (int32_t level = 0; level < 256; ++level) {
        sum += static_cast<double>(histogram[static_cast<size_t>(level)]);
        if (sum >= fraction * total) return level;
    }
    return 255;
}

// The dominant hue of a saturation-weighted hue histogram, in degrees: the heaviest bin, refined
// by the weighted mean of it and its two neighbours. -1 when the total weight is below
// `minimumWeight`.
double dominantHue(const std::array<float, HueBins>& weights, double minimumWeight);

// The contrast ratio of two luma levels as the accessibility rules define it for text on a
// ground: (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the lighter over the darker. Of
// a frame's brightest 2 % against its median it is what lettering on a plain ground reads with.
double contrastRatio(int32_t lumaA, int32_t lumaB);

// The families of hue that the report counts frames by (its dominant hue), in degrees; a family
// runs from its start to the next one's, the last round to the first. Grey frames are a family
// of their own, after these.
struct HueFamily {
    const char* name;
    double from;
};
constexpr HueFamily HueFamilies[] = {
    {"red", 345.0},  {"orange", 15.0}, {"yellow", 45.0},  {"green", 75.0},
    {"mint", 150.0}, {"blue", 180.0},  {"violet", 255.0}, {"magenta", 285.0},
};
constexpr int32_t HueFamilyCount = static_cast<int32_t>(sizeof HueFamilies / sizeof HueFamilies[0]);
constexpr int32_t GreyFamily = HueFamilyCount;  // index of the frames without a hue
// The family of a hue in degrees; GreyFamily for -1.
int32_t hueFamily(double hue);

// A word for a hue in degrees: red, orange, yellow, lime, green, spring, cyan, azure, blue,
// violet, magenta or rose (30° each, centred on multiples of 30°); "grey" for -1.
const char* hueWord(double hue);
