// Measurements of rendered music for the soundtrack's tests: a small FFT, the spectral centroid,
// a click detector, and a reader for the 16-bit stereo WAV the renderer writes.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace music_analysis {

constexpr double Pi = 3.14159265358979323846;

// In-place radix-2 FFT; the size must be a power of two. inverse: unscaled inverse transform.
inline void fft(std::vector<std::complex<double>>& x, bool inverse = false) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2 : -2) * Pi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w(1);
            for (size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = x[i + k], b = x[i + k + length / 2] * w;
                x[i + k] = a + b;
                x[i + k + length / 2] = a - b;
                w *= step;
            }
        }
    }
}

// Power of each bin 0 .. n/2 of `samples` (rectangular window, n a power of two).
inline std::vector<double> powerSpectrum(const std::vector<float>& samples) {
    std::vector<std::complex<double>> x(samples.begin(), samples.end());
    fft(x);
    std::vector<double> power(x.size() / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
    return power;
}

// Magnitude-weighted mean frequency (Hz) of the mono sum over frames [begin, end), Hann-windowed
// blocks of 4096.
inline double spectralCentroid(const std::vector<float>& left, const std::vector<float>& right, size_t begin, size_t end,
                               double sampleRate) {
    constexpr size_t Block = 4096;
    double weighted = 0, total = 0;
    for (size_t start = begin; start + Block <= end; start += Block) {
        std::vector<std::complex<double>> x(Block);
        for (size_t i = 0; i < Block; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2 * Pi * static_cast<double>(i) / Block);
            x[i] = window * 0.5 * (left[start + i] + right[start + i]);
        }
        fft(x);
        for (size_t k = 1; k <= Block / 2; ++k) {
            const double magnitude = std::abs(x[k]);
            weighted += magnitude * static_cast<double>(k) * sampleRate / Block;
            total += magnitude;
        }
    }
    return total > 0 ? weighted / total : 0;
}

// Frames where a channel clicks. Each block of 2048 frames is whitened by a linear predictor fitted
// to it (order 16), the usual way to find clicks in recordings: music becomes a small residual
// and a step or a spike stays a spike. What the instruments produce themselves recurs (pulse
// edges every cycle, noise every sample, a drum's attack for milliseconds after it starts), so a
// click is a residual above `floor`, `typicalRatio` times the block's typical residual and
// `ratio` times larger than any other within ±1024 frames. Under noise a step is masked for the
// ear and for this detector alike.
inline std::vector<size_t> findClicks(const std::vector<float>& x, double ratio = 2.0, double floor = 0.002,
                                      double typicalRatio = 6.0) {
    constexpr size_t Block = 2048, Order = 16, Reach = 1024, Gap = 8;
    std::vector<double> residual(x.size(), 0.0), typical(x.size() / Block + 1, 0.0);
    for (size_t start = Order; start + Block <= x.size(); start += Block) {
        // Autocorrelation of the block (Hann-windowed), then Levinson-Durbin.
        std::vector<double> w(Block), r(Order + 1, 0.0);
        for (size_t i = 0; i < Block; ++i) {
            w[i] = x[start + i] * (0.5 - 0.5 * std::cos(2 * Pi * (static_cast<double>(i) + 0.5) / Block));
        }
        for (size_t lag = 0; lag <= Order; ++lag) {
            for (size_t i = lag; i < Block; ++i) r[lag] += w[i] * w[i - lag];
        }
        if (r[0] <= 1e-12) continue;
        r[0] *= 1.0 + 1e-9;
        std::vector<double> a(Order + 1, 0.0), previous;
        a[0] = 1;
        double error = r[0];
        for (size_t m = 1; m <= Order; ++m) {
            double acc = r[m];
            for (size_t j = 1; j < m; ++j) acc += a[j] * r[m - j];
            const double k = -acc / error;
            previous = a;
            for (size_t j = 1; j < m; ++j) a[j] = previous[j] + k * previous[m - j];
            a[m] = k;
            error *= 1 - k * k;
        }
        for (size_t i = 0; i < Block; ++i) {
            double e = x[start + i];
            for (size_t j = 1; j <= Order; ++j) e += a[j] * x[start + i - j];
            residual[start + i] = std::abs(e);
        }
        std::vector<double> sorted(residual.begin() + static_cast<std::ptrdiff_t>(start),
                                   residual.begin() + static_cast<std::ptrdiff_t>(start + Block));
        std::nth_element(sorted.begin(), sorted.begin() + Block / 2, sorted.end());
        typical[start / Block] = sorted[Block / 2] * 1.4826;  // the median as a standard deviation
    }
    std::vector<size_t> clicks;
    for (size_t i = Reach; i + Reach < x.size(); ++i) {
        // Only a residual far above the block's typical one can stand out of its neighbourhood.
        if (residual[i] <= floor || residual[i] <= typicalRatio * typical[i / Block]) continue;
        double around = 0;
        for (size_t j = i - Reach; j <= i + Reach; ++j) {
            if (j + Gap < i || j > i + Gap) around = std::max(around, residual[j]);
        }
        if (residual[i] > ratio * around && (clicks.empty() || i > clicks.back() + Gap)) clicks.push_back(i);
    }
    return clicks;
}

struct Wav {
    int32_t sampleRate = 0;
    std::vector<float> left, right;  // -1 .. 1
};

// Reads the 16-bit stereo WAV the renderer writes (a 44-byte header); false if it is not one.
inline bool readWav(const std::string& path, Wav& wav) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF") return false;
    auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (u16(22) != 2 || u16(34) != 16) return false;
    wav.sampleRate = static_cast<int32_t>(u32(24));
    const size_t frames = std::min<size_t>(u32(40), bytes.size() - 44) / 4;
    wav.left.resize(frames);
    wav.right.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        wav.left[i] = static_cast<float>(static_cast<int16_t>(u16(44 + 4 * i))) / 32768.0f;
        wav.right[i] = static_cast<float>(static_cast<int16_t>(u16(46 + 4 * i))) / 32768.0f;
    }
    return true;
}

}  // namespace music_analysis
