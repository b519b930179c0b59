#include "tools/music/limiter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace music {
namespace {

constexpr int32_t Oversampling = 4;
constexpr int32_t HalfTaps = 8;  // taps each side of an interpolated point

// Windowed-sinc weights for the points 1/4, 2/4, 3/4 between two samples.
using Kernel = std::array<std::array<float, 2 * HalfTaps>, Oversampling - 1>;
Kernel makeKernel() {
    constexpr double Pi = 3.14159265358979323846;
    Kernel kernel{};
    for (int32_t p = 1; p < Oversampling; ++p) {
        const double offset = static_cast<double>(p) / Oversampling;
        for (int32_t t = 0; t < 2 * HalfTaps; ++t) {
            const double x = static_cast<double>(t - HalfTaps + 1) - offset;  // distance to the point
            const double sinc = std::sin(Pi * x) / (Pi * x);
            const double window = 0.5 + 0.5 * std::cos(Pi * x / HalfTaps);  // Hann over ±HalfTaps
            kernel[static_cast<size_t>(p - 1)][static_cast<size_t>(t)] = static_cast<float>(sinc * window);
        }
    }
    return kernel;
}

}  // namespace

std::vector<float> truePeakEnvelope(const std::vector<float>& samples) {
    static const Kernel kernel = makeKernel();
    const auto count = static_cast<int64_t>(samples.size());
    std::vector<float> peaks(samples.size());
    auto at = [&](int64_t i) { return i >= 0 && i < count ? samples[static_cast<size_t>(i)] : 0.0f; };
    for (int64_t i = 0; i < count; ++i) {
        float peak = std::abs(samples[static_cast<size_t>(i)]);
        for (const auto& weights : kernel) {
            float v = 0;
            for (int32_t t = 0; t < 2 * HalfTaps; ++t) v += weights[static_cast<size_t>(t)] * at(i + t - HalfTaps + 1);
            peak = std::max(peak, std::abs(v));
        }
        // The points after sample i belong to the frame; so do those before it (from frame i - 1).
        peaks[static_cast<size_t>(i)] = peak;
        if (i > 0) peaks[static_cast<size_t>(i - 1)] = std::max(peaks[static_cast<size_t>(i - 1)], peak);
    }
    return peaks;
}

float truePeak(const std::vector<float>& samples) {
    const std::vector<float> peaks = truePeakEnvelope(samples);
    return peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end());
}

std::vector<float> stereoTruePeakEnvelope(const StereoBuffer& signal) {
    std::vector<float> peaks = truePeakEnvelope(signal.left);
    const std::vector<float> right = truePeakEnvelope(signal.right);
    for (size_t i = 0; i < peaks.size(); ++i) peaks[i] = std::max(peaks[i], right[i]);
    return peaks;
}

void limitTruePeak(StereoBuffer& signal, float ceiling, float lookaheadSeconds, float releaseSeconds, float sampleRate) {
    limitTruePeak(signal, stereoTruePeakEnvelope(signal), 1.0f, ceiling, lookaheadSeconds, releaseSeconds, sampleRate);
}

void limitTruePeak(StereoBuffer& signal, const std::vector<float>& peaks, float scale, float ceiling,
                   float lookaheadSeconds, float releaseSeconds, float sampleRate) {
    const size_t frames = signal.frames();
    std::vector<double> need(frames);
    for (size_t i = 0; i < frames; ++i) {
        const float peak = peaks[i] * scale;
        need[i] = peak > ceiling ? ceiling / peak : 1.0;
    }

    // Sliding minimum over the window ahead, then release: the gain may fall at once but rises
    // only with the release time, and never above what the window ahead allows.
    const auto window = std::max<size_t>(1, static_cast<size_t>(lookaheadSeconds * sampleRate));
    const double recovery = 1.0 - std::exp(-1.0 / (releaseSeconds * sampleRate));
    std::vector<double> held(frames);
    std::deque<size_t> minima;  // indices with increasing need
    double gain = 1.0;
    for (size_t i = frames + window; i-- > 0;) {
        // Deque over need[i .. i + window - 1], filled from the end backwards.
        if (i < frames) {
            while (!minima.empty() && need[minima.back()] >= need[i]) minima.pop_back();
            minima.push_back(i);
        }
        while (!minima.empty() && minima.front() >= i + window) minima.pop_front();
        if (i < frames) held[i] = minima.empty() ? 1.0 : need[minima.front()];
    }
    for (size_t i = 0; i < frames; ++i) {
        gain = std::min(held[i], gain + (1.0 - gain) * recovery);
        held[i] = gain;
    }
    // Moving average over the window behind each frame: every term is at most the need of any
    // peak within the window ahead of it, so the average is too.
    double sum = 0;
    for (size_t i = 0; i < frames; ++i) {
        sum += held[i];
        if (i >= window) sum -= held[i - window];
        const double count = static_cast<double>(std::min(i + 1, window));
        const double average = (sum + static_cast<double>(window) - count) / static_cast<double>(window);
        const auto g = static_cast<float>(std::min(average, held[i]));
        signal.left[i] *= g;
        signal.right[i] *= g;
    }
}

}  // namespace music
