/*
 * Runs a stereo send through delay lines sample by sample and adds the wet result to `out`, which
 * must hold at least as many frames as the send. Both effects read a line's slot before
 * overwriting it, so a line of n samples delays by n. Lines and filter states are local: each call
 * starts from silence, and the tail stops with the send's last frame.
 */
#include "tools/music/effects.h"

#include <array>
#include <cmath>

namespace music {

void addPingPongDelay(const StereoBuffer& send, float delaySeconds, float feedback, float sampleRate, StereoBuffer& out) {
    const auto length = static_cast<size_t>(std::lround(delaySeconds * sampleRate));
    if (length == 0) return;
    std::vector<float> lineLeft(length, 0.0f), lineRight(length, 0.0f);
    // One-pole low-pass at about 3.5 kHz. It sits in the feedback path, so the first echo comes
    // out undamped and each later one is duller.
    const float damping = 1.0f - std::exp(-2.0f * 3.14159265f * 3500.0f / sampleRate);
    float lowLeft = 0, lowRight = 0;
    size_t position = 0;
    for (size_t i = 0; i < send.frames(); ++i) {
        const float echoLeft = lineLeft[position], echoRight = lineRight[position];
        lowLeft += (echoLeft - lowLeft) * damping;
        lowRight += (echoRight - lowRight) * damping;
        // The send enters on the left; each pass crosses to the other side.
        lineLeft[position] = 0.5f * (send.left[i] + send.right[i]) + feedback * lowRight;
        lineRight[position] = feedback * lowLeft;
        out.left[i] += echoLeft;
        out.right[i] += echoRight;
        if (++position == length) position = 0;
    }
}

void addReverb(const StereoBuffer& send, float decaySeconds, float sampleRate, StereoBuffer& out) {
    constexpr size_t Lines = 8;
    // Distinct primes, so the repeats of different lines rarely coincide.
    constexpr std::array<int32_t, Lines> Lengths = {1427, 1637, 1871, 2053, 2311, 2539, 2797, 3089};  // at 44.1 kHz
    constexpr std::array<float, Lines> LeftTaps = {1, -1, 1, -1, 1, -1, 1, -1};
    constexpr std::array<float, Lines> RightTaps = {1, 1, -1, -1, 1, 1, -1, -1};
    std::array<std::vector<float>, Lines> lines;
    std::array<size_t, Lines> positions{};
    std::array<float, Lines> gains{}, lows{};
    for (size_t l = 0; l < Lines; ++l) {
        const auto length = static_cast<size_t>(std::lround(static_cast<float>(Lengths[l]) * sampleRate / 44100.0f));
        lines[l].assign(length, 0.0f);
        // Within the decay time a signal passes line l decaySeconds · sampleRate / length times,
        // and the gains of those passes multiply to 10^-3. For 1427 samples at 44.1 kHz and 2 s
        // the gain is about 0.894.
        gains[l] = std::pow(10.0f, -3.0f * static_cast<float>(length) / (decaySeconds * sampleRate));
    }
    const float damping = 1.0f - std::exp(-2.0f * 3.14159265f * 5000.0f / sampleRate);
    const float highPass = std::exp(-2.0f * 3.14159265f * 180.0f / sampleRate);
    const auto preDelay = static_cast<size_t>(0.02f * sampleRate);
    float inputLow = 0;
    for (size_t i = 0; i < send.frames(); ++i) {
        const size_t from = i >= preDelay ? i - preDelay : 0;
        const float dry = i >= preDelay ? 0.5f * (send.left[from] + send.right[from]) : 0.0f;
        inputLow = dry + (inputLow - dry) * highPass;
        const float input = dry - inputLow;

        std::array<float, Lines> taps{};
        float sum = 0;
        for (size_t l = 0; l < Lines; ++l) {
            lows[l] += (lines[l][positions[l]] - lows[l]) * damping;
            taps[l] = lows[l] * gains[l];
            sum += taps[l];
        }
        // Subtracting a quarter of the sum from each tap keeps the energy: a lone tap of 1 returns
        // as 0.75 in its own line and -0.25 in the other seven, whose squares still add up to 1.
        const float reflection = 2.0f / Lines * sum;
        float wetLeft = 0, wetRight = 0;
        for (size_t l = 0; l < Lines; ++l) {
            wetLeft += LeftTaps[l] * taps[l];
            wetRight += RightTaps[l] * taps[l];
            lines[l][positions[l]] = taps[l] - reflection + (l % 2 ? -input : input);
            if (++positions[l] == lines[l].size()) positions[l] = 0;
        }
        out.left[i] += 0.35f * wetLeft;
        out.right[i] += 0.35f * wetRight;
    }
}

}  // namespace music
