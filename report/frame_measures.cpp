/*
 * Reduces one 8-bit picture to its figures and flags, and compares it with the picture before.
 * measureFrame first walks the pixels for luma, colour and clipping, then derives levels, contrast
 * and dominant hue from the two histograms that walk filled. A second walk, run when a previous
 * picture of the same size is given, measures movement and flash transitions. The luminance, red
 * and contrast arithmetic shares one byte-to-linear table. The hue helpers at the end turn a
 * dominant hue into a family or a word, with a negative hue standing for grey.
 */
#include "report/frame_measures.h"

#include <algorithm>
#include <cmath>

namespace {

struct Tables {
    std::array<double, 256> linear{};  // sRGB byte → linear 0–1
    // Bytes up to 10 (10 / 255 = 0.039) take the straight segment of the sRGB curve, 11 and above
    // the power segment.
    Tables() {
        for (int32_t i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            linear[static_cast<size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
    }
};

const Tables& tables() {
    // Built at the first call and shared from then on, so no pixel pays for std::pow.
    static const Tables t;
    return t;
}

// The weights sum to 1, so the rounded result stays within 0–255 and can index the histogram
// unchecked. Pure red gives 54.2, level 54.
int32_t lumaOf(const uint8_t* p) {
    return static_cast<int32_t>(std::lround(0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]));
}

double luminanceOf(const uint8_t* p, const std::array<double, 256>& linear) {
    return 0.2126 * linear[p[0]] + 0.7152 * linear[p[1]] + 0.0722 * linear[p[2]];
}

// Saturated red as the flash rules define it, and its red-flash measure.
struct Red {
    bool saturated;
    double value;  // max(0, (R − G − B) × 320)
};

Red redOf(const uint8_t* p, const std::array<double, 256>& linear) {
    const double r = linear[p[0]], g = linear[p[1]], b = linear[p[2]];
    const double sum = r + g + b;
    // The test on sum keeps a black pixel from dividing by zero. Linear (1, 0.1, 0.1) has a share
    // of 0.83, so it is saturated, with the value 0.8 × 320 = 256.
    return {sum > 0.0 && r / sum >= RedShare, std::max(0.0, (r - g - b) * 320.0)};
}

// HSV hue in degrees [0, 360) of a pixel whose channels are not all equal.
double hueOf(int32_t r, int32_t g, int32_t b, int32_t high, int32_t range) {
    double h;
    // Each branch places the hue within one sixth either side of its primary, in units of 60°.
    // (255, 0, 128) gives −0.50, so −30° and, after the wrap below, 330°.
    if (high == r) h = static_cast<double>(g - b) / range;
    else if (high == g) h = 2.0 + static_cast<double>(b - r) / range;
    else h = 4.0 + static_cast<double>(r - g) / range;
    h *= 60.0;
    return h < 0.0 ? h + 360.0 : h;
}

int8_t direction(double up, double down) {
    // One direction reaching FlashArea is enough; when both move, the larger share decides, and a
    // tie counts as brightening.
    if (up < FlashArea && down < FlashArea) return 0;
    return up >= down ? int8_t{1} : int8_t{-1};
}

}  // namespace

FrameMeasures measureFrame(PictureView now, const PictureView* before) {
    const std::array<double, 256>& linear = tables().linear;
    FrameMeasures m;
    const size_t pixels = static_cast<size_t>(now.width) * static_cast<size_t>(now.height);
    // An empty picture returns the defaults, before anything is divided by the pixel count.
    if (pixels == 0) return m;
    double lumaSum = 0.0, lumaSquares = 0.0, saturationSum = 0.0;
    size_t nearBlack = 0, blown = 0, nonBlack = 0, lit = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = now.rgba + 4 * i;
        const int32_t luma = lumaOf(p);
        ++m.lumaHistogram[static_cast<size_t>(luma)];
        lumaSum += luma;
        lumaSquares += static_cast<double>(luma) * luma;
        nearBlack += luma <= NearBlackLuma ? 1 : 0;
        blown += luma >= BlownLuma ? 1 : 0;
        lit += luma >= LitLuma ? 1 : 0;
        const int32_t r = p[0], g = p[1], b = p[2];
        const int32_t high = std::max({r, g, b}), low = std::min({r, g, b});
        nonBlack += high > 0 ? 1 : 0;
        // Too dark a pixel shows no colour, however unequal its channels.
        if (high < ColourFloor || high == low) continue;
        // Pixels skipped above still count in the mean, as zero, because the sum is later divided
        // by all pixels.
        const double saturation = static_cast<double>(high - low) / high;
        saturationSum += saturation;
        const double hue = hueOf(r, g, b, high, high - low);
        // The min keeps the index in range should the division round up at the very end of the
        // circle.
        m.hueWeights[static_cast<size_t>(std::min(HueBins - 1, static_cast<int32_t>(hue / (360.0 / HueBins))))] +=
            static_cast<float>(saturation);
    }
    const double n = static_cast<double>(pixels);
    m.lumaMean = lumaSum / n;
    // Rounding can leave a flat picture's variance slightly negative, which the square root would
    // turn into NaN.
    m.lumaStd = std::sqrt(std::max(0.0, lumaSquares / n - m.lumaMean * m.lumaMean));
    m.lumaP2 = histogramLevel(m.lumaHistogram, 0.02);
    m.lumaMedian = histogramLevel(m.lumaHistogram, 0.50);
    m.lumaP98 = histogramLevel(m.lumaHistogram, 0.98);
    m.litShare = static_cast<double>(lit) / n;
    m.letteringContrast = contrastRatio(m.lumaP98, m.lumaMedian);
    m.saturation = saturationSum / n;
    // A hundredth of the pixels fully saturated is the least colour that gets a name.
    m.hue = dominantHue(m.hueWeights, 0.01 * n);
    m.nearBlack = static_cast<double>(nearBlack) >= NearBlackShare * n;
    m.pureBlack = nonBlack == 0;
    m.blownOut = static_cast<double>(blown) >= BlownShare * n;
    m.whiteOut = static_cast<double>(blown) >= WhiteOutShare * n;

    // Without a comparable picture the change fields keep their defaults, while everything
    // measured so far stands.
    if (before == nullptr || before->width != now.width || before->height != now.height) return m;
    double difference = 0.0;
    size_t moved = 0, up = 0, down = 0, redUp = 0, redDown = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = now.rgba + 4 * i;
        const uint8_t* q = before->rgba + 4 * i;
        const int32_t dr = std::abs(p[0] - q[0]), dg = std::abs(p[1] - q[1]), db = std::abs(p[2] - q[2]);
        difference += dr + dg + db;
        moved += std::max({dr, dg, db}) > VisibleChange ? 1 : 0;
        if (dr + dg + db == 0) continue;
        const double lNow = luminanceOf(p, linear), lBefore = luminanceOf(q, linear);
        // Both conditions must hold: 0.70 to 0.85 counts, but 0.85 to 0.97 does not, since its
        // darker state is above FlashDarkLimit.
        if (std::abs(lNow - lBefore) >= FlashDelta && std::min(lNow, lBefore) < FlashDarkLimit) {
            (lNow > lBefore ? up : down) += 1;
        }
        const Red redNow = redOf(p, linear), redBefore = redOf(q, linear);
        // Saturation on either side is enough, so a change into red and one out of it both count.
        if ((redNow.saturated || redBefore.saturated) && std::abs(redNow.value - redBefore.value) > RedDelta) {
            (redNow.value > redBefore.value ? redUp : redDown) += 1;
        }
    }
    m.change = difference / (3.0 * n);
    m.still = static_cast<double>(moved) < StillShare * n;
    m.flashUp = static_cast<double>(up) / n;
    m.flashDown = static_cast<double>(down) / n;
    m.redUp = static_cast<double>(redUp) / n;
    m.redDown = static_cast<double>(redDown) / n;
    m.flash = direction(m.flashUp, m.flashDown);
    m.redFlash = direction(m.redUp, m.redDown);
    return m;
}

double dominantHue(const std::array<float, HueBins>& weights, double minimumWeight) {
    double total = 0.0;
    for (float w : weights) total += w;
    // The first test also covers a minimumWeight of 0, where an empty histogram would otherwise
    // divide by zero below.
    if (total <= 0.0 || total < minimumWeight) return -1.0;
    const auto heaviest = static_cast<int32_t>(std::max_element(weights.begin(), weights.end()) - weights.begin());
    constexpr double BinDegrees = 360.0 / HueBins;
    double sum = 0.0, weight = 0.0;
    // With bin 0 heaviest, its neighbour bin 35 is read at −5° rather than 355°. Weights 2 in bin
    // 35 and 3 in bin 0 then average (−10 + 15) / 5 = 1°, not a hue on the far side of the circle.
    for (int32_t k = -1; k <= 1; ++k) {
        const int32_t bin = (heaviest + k + HueBins) % HueBins;
        const double w = weights[static_cast<size_t>(bin)];
        // Neighbours across 0° are unwrapped around the heaviest bin.
        sum += w * ((heaviest + k + 0.5) * BinDegrees);
        weight += w;
    }
    // Adding 360 before the remainder brings a negative mean back into range: −2° becomes 358°.
    const double hue = std::fmod(sum / weight + 360.0, 360.0);
    return hue;
}

double contrastRatio(int32_t lumaA, int32_t lumaB) {
    const std::array<double, 256>& linear = tables().linear;
    const double a = linear[static_cast<size_t>(std::clamp(lumaA, 0, 255))];
    const double b = linear[static_cast<size_t>(std::clamp(lumaB, 0, 255))];
    // The 0.05 terms keep the ratio finite on black; white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

int32_t hueFamily(double hue) {
    if (hue < 0.0) return GreyFamily;
    if (hue >= HueFamilies[0].from || hue < HueFamilies[1].from) return 0;  // the first runs round 0°
    // From entry 1 on the starts ascend, so the last one not above the hue wins: 160° passes green
    // (75) and stops at mint (150).
    int32_t family = 1;
    for (int32_t f = 2; f < HueFamilyCount; ++f) {
        if (hue >= HueFamilies[f].from) family = f;
    }
    return family;
}

const char* hueWord(double hue) {
    static const char* const words[] = {"red",  "orange", "yellow", "lime",   "green",   "spring",
                                        "cyan", "azure",  "blue",   "violet", "magenta", "rose"};
    if (hue < 0.0) return "grey";
    // Shifting by half a word's width centres the ranges: 350° becomes 365°, wraps to 5° and reads
    // as red.
    return words[static_cast<int32_t>(std::fmod(hue + 15.0, 360.0) / 30.0) % 12];
}
